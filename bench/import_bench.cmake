if(TARGET kilowise_import)
  add_executable(bench_import ${CMAKE_CURRENT_LIST_DIR}/import_bench.cpp)
  target_link_libraries(bench_import PRIVATE kilowise_import kilowise_shell)
endif()
