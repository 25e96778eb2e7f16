if(TARGET ohmix-cli)
  kilowise_add_test(test_import_day_forms
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_ImportDayForms.cpp
    LIBS kilowise_import kilowise_shell)
  target_compile_definitions(test_import_day_forms PRIVATE OHMIX_CLI_PATH="$<TARGET_FILE:ohmix-cli>")
  add_dependencies(test_import_day_forms ohmix-cli)
endif()
