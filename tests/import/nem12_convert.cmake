kilowise_add_test(test_import_nem12_convert
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Nem12Convert.cpp
  LIBS kilowise_import kilowise_shell)
