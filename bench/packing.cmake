# Discs over the lower bound for each packing strategy, on generated folders and classic sets.
add_executable(bench_packing ${CMAKE_CURRENT_LIST_DIR}/packing_report.cpp)
target_link_libraries(bench_packing PRIVATE discsplit_planning discsplit_warnings)
