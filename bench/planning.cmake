# Disc assignment and script building on a million entries.
add_executable(discsplit_planning_bench ${CMAKE_CURRENT_LIST_DIR}/planning_bench.cpp)
target_link_libraries(discsplit_planning_bench
  PRIVATE discsplit_planning benchmark::benchmark_main discsplit_warnings)
