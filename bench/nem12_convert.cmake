# NEM12 conversion speed and memory on a generated ten-year file of 5-minute data.
add_executable(nem12_generate ${CMAKE_CURRENT_LIST_DIR}/nem12_generate.cpp)
target_link_libraries(nem12_generate PRIVATE Qt6::Core)

add_executable(bench_nem12_convert ${CMAKE_CURRENT_LIST_DIR}/bench_nem12_convert.cpp)
target_link_libraries(bench_nem12_convert PRIVATE kilowise_import)
