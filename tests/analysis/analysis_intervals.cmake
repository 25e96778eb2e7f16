kilowise_add_test(test_analysis_intervals
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_DayIntervals.cpp ${CMAKE_CURRENT_LIST_DIR}/AnalysisFixture.cpp
  LIBS kilowise_analysis)
