kilowise_add_test(test_import_nem12_tariff
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_Nem12Tariff.cpp
  LIBS kilowise_import kilowise_shell)
