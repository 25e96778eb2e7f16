kilowise_add_test(test_shell_utils
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Utils.cpp ${CMAKE_CURRENT_LIST_DIR}/ShellTestSupport.h
  LIBS kilowise_shell)
