if(TARGET kilowise_import)
  kilowise_add_test(test_cli_folders
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_CliFolders.cpp
    LIBS kilowise_import kilowise_shell
    TIMEOUT 60)
  target_include_directories(test_cli_folders PRIVATE ${CMAKE_SOURCE_DIR}/tests/import)
  target_compile_definitions(test_cli_folders PRIVATE OHMIX_CLI_PATH="$<TARGET_FILE:ohmix-cli>")
  add_dependencies(test_cli_folders ohmix-cli)
endif()
