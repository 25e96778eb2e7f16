if(TARGET kilowise_import)
  kilowise_add_test(test_import_meter
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_MeterImport.cpp
    LIBS kilowise_import kilowise_shell)
endif()
