kilowise_add_test(test_analysis_sample
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_SampleDatabase.cpp
  LIBS kilowise_analysis)
