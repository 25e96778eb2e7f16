kilowise_add_test(test_framework_agent
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_framework_agent.cpp ${CMAKE_CURRENT_LIST_DIR}/FrameworkTestSupport.h
  LIBS kilowise_framework_ui)
