kilowise_add_test(test_purge_dialog
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_PurgeDialog.cpp
  LIBS kilowise_shell_ui)
