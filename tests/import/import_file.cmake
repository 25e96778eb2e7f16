kilowise_add_test(test_import_file
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_ImportFile.cpp
  LIBS kilowise_import kilowise_shell)
