kilowise_add_test(test_core_maintenance
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Maintenance.cpp
  LIBS kilowise_core)
