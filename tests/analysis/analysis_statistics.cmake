kilowise_add_test(test_analysis_statistics
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_CycleStatistics.cpp ${CMAKE_CURRENT_LIST_DIR}/AnalysisFixture.cpp
  LIBS kilowise_analysis)
