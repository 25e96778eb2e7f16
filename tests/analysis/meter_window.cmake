kilowise_add_test(test_meter_window
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_MeterWindow.cpp
  LIBS kilowise_shell_ui kilowise_analysis_ui)
