kilowise_add_test(test_import_nem12_convert_file
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Nem12ConvertFile.cpp
  LIBS kilowise_import_ui)
