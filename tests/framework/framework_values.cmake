kilowise_add_test(test_framework_values
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_framework_values.cpp
  LIBS kilowise_framework_ui)
