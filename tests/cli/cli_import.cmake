if(TARGET kilowise_import)
  kilowise_add_test(test_cli_import
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_CliImport.cpp
    LIBS kilowise_import kilowise_shell)
  target_include_directories(test_cli_import PRIVATE ${CMAKE_SOURCE_DIR}/tests/import)
  target_compile_definitions(test_cli_import PRIVATE OHMIX_CLI_PATH="$<TARGET_FILE:ohmix-cli>")
  add_dependencies(test_cli_import ohmix-cli)
endif()
