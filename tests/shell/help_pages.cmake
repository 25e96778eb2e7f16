kilowise_add_test(test_help_pages
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_HelpPages.cpp
  LIBS kilowise_shell_ui)
# The pages as written and as the build copies them next to the executables.
target_compile_definitions(test_help_pages PRIVATE
  KILOWISE_HELP_SOURCE="${CMAKE_SOURCE_DIR}/resources/help"
  KILOWISE_HELP_BUILT="${CMAKE_BINARY_DIR}/bin/help")
if(TARGET help_pages)
  add_dependencies(test_help_pages help_pages)
endif()
