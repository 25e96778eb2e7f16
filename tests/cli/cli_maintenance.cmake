kilowise_add_test(test_cli_maintenance
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_CliMaintenance.cpp
  LIBS kilowise_shell)
target_compile_definitions(test_cli_maintenance PRIVATE OHMIX_CLI_PATH="$<TARGET_FILE:ohmix-cli>")
add_dependencies(test_cli_maintenance ohmix-cli)
