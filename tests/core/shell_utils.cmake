kilowise_add_test(test_core_utils
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Utils.cpp
  LIBS kilowise_core)
