# The folder survey: a tree generator for timing against du, and micro-benchmarks of the
# listing and of sorting a table of a million rows.
add_executable(bench_make_tree ${CMAKE_CURRENT_LIST_DIR}/make_tree.cpp)
target_link_libraries(bench_make_tree PRIVATE discsplit_warnings)

add_executable(bench_survey ${CMAKE_CURRENT_LIST_DIR}/survey_bench.cpp)
target_link_libraries(bench_survey
  PRIVATE discsplit_survey benchmark::benchmark_main discsplit_warnings)

# One survey with a chosen number of threads, for timing thread counts against each other.
add_executable(bench_survey_folder ${CMAKE_CURRENT_LIST_DIR}/survey_folder.cpp)
target_link_libraries(bench_survey_folder PRIVATE discsplit_survey discsplit_warnings)

# The floor for a walk: plain walkers reading folders and looking files up, nothing more.
if(NOT WIN32)
  find_package(Threads REQUIRED)
  add_executable(bench_plain_walk ${CMAKE_CURRENT_LIST_DIR}/plain_walk.cpp)
  target_link_libraries(bench_plain_walk PRIVATE Threads::Threads discsplit_warnings)
endif()
