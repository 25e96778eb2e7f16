kilowise_add_test(test_shell_mainwindow
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_MainWindow.cpp ${CMAKE_CURRENT_LIST_DIR}/ShellTestSupport.h
  LIBS kilowise_shell_ui)
