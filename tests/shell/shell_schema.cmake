kilowise_add_test(test_shell_schema
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Schema.cpp
  LIBS kilowise_shell kilowise_framework_ui)
