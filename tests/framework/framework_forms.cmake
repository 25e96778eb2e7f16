kilowise_add_test(test_framework_forms
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_framework_forms.cpp ${CMAKE_CURRENT_LIST_DIR}/FrameworkTestSupport.h
  LIBS kilowise_framework_ui)
