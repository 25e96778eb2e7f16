kilowise_add_test(test_shell_mainwindow
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_MainWindow.cpp
  LIBS kilowise_shell_ui)
