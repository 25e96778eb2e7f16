add_executable(test_database_lock_holder ${CMAKE_CURRENT_LIST_DIR}/DatabaseLockHolder.cpp)
target_link_libraries(test_database_lock_holder PRIVATE kilowise_core)

kilowise_add_test(test_cli_maintenance
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_CliMaintenance.cpp
  LIBS kilowise_shell kilowise_import)
target_include_directories(test_cli_maintenance PRIVATE ${CMAKE_SOURCE_DIR}/tests/import)
target_compile_definitions(test_cli_maintenance PRIVATE OHMIX_CLI_PATH="$<TARGET_FILE:ohmix-cli>"
  OHMIX_LOCK_HOLDER_PATH="$<TARGET_FILE:test_database_lock_holder>")
add_dependencies(test_cli_maintenance ohmix-cli test_database_lock_holder)
