kilowise_add_test(test_import_windows
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_TfrmImport.cpp ${CMAKE_CURRENT_LIST_DIR}/test_TfrmPeakTime.cpp
          ${CMAKE_CURRENT_LIST_DIR}/ImportWindowsSupport.h
  LIBS kilowise_shell_ui kilowise_import_ui)
