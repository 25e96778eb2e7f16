kilowise_add_test(test_shell_sample_database
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_SampleDatabase.cpp
  LIBS kilowise_shell kilowise_analysis
  TIMEOUT 40)
# The script's test runs make_sample.sh with the ohmix-cli of this build.
if(TARGET ohmix-cli)
  add_dependencies(test_shell_sample_database ohmix-cli)
  target_compile_definitions(test_shell_sample_database PRIVATE
    OHMIX_CLI_PATH="$<TARGET_FILE:ohmix-cli>"
    SAMPLE_SCRIPT="${CMAKE_SOURCE_DIR}/resources/sample/make_sample.sh"
    SAMPLE_DATA_FILE="${CMAKE_SOURCE_DIR}/resources/schema/MeterReading.sample.data.sql")
endif()
