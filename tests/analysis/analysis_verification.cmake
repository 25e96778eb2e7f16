kilowise_add_test(test_analysis_verification
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_BillVerification.cpp ${CMAKE_CURRENT_LIST_DIR}/AnalysisFixture.cpp
  LIBS kilowise_analysis)
