# The catalogue: SHA-256 per core in memory and over a warm tree on each thread count, and
# writing, reading and searching a catalogue of 100 000 files.
add_executable(bench_catalog ${CMAKE_CURRENT_LIST_DIR}/catalog_bench.cpp)
target_link_libraries(bench_catalog
  PRIVATE discsplit_catalog benchmark::benchmark_main discsplit_warnings)
