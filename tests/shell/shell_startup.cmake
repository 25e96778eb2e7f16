kilowise_add_test(test_shell_startup
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_StartUp.cpp
  LIBS kilowise_shell)
