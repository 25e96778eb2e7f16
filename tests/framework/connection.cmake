kilowise_add_test(test_framework_connection
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_TKorvelODBConnect.cpp ${CMAKE_CURRENT_LIST_DIR}/FrameworkTestSupport.h
  LIBS kilowise_framework)
