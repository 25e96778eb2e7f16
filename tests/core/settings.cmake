kilowise_add_test(test_core_settings
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Settings.cpp
  LIBS kilowise_core)
kilowise_add_test(test_core_texts
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_TextsAndDates.cpp
  LIBS kilowise_core)
kilowise_add_test(test_core_ui
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_CoreUi.cpp
  LIBS kilowise_core_ui)
