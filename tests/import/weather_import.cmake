if(TARGET kilowise_import)
  kilowise_add_test(test_import_weather
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_WeatherImport.cpp
    LIBS kilowise_import kilowise_shell)
endif()
