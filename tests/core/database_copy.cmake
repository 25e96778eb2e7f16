kilowise_add_test(test_core_database_copy
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_DatabaseCopy.cpp
  LIBS kilowise_core)
