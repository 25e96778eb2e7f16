kilowise_add_test(test_core_schema
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Schema.cpp
  LIBS kilowise_core kilowise_framework_ui)
