if(TARGET ohmix-cli)
  kilowise_add_test(test_analysis_cli
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_AnalyseCli.cpp ${CMAKE_CURRENT_LIST_DIR}/AnalysisFixture.cpp
    LIBS kilowise_analysis)
  target_compile_definitions(test_analysis_cli PRIVATE OHMIX_CLI_PATH="$<TARGET_FILE:ohmix-cli>")
  add_dependencies(test_analysis_cli ohmix-cli)
endif()
