# The window on big tables: listing, header sorts, scrolling, computing, refreshing the view.
if(TARGET discsplit_window)
  add_executable(bench_window ${CMAKE_CURRENT_LIST_DIR}/window_bench.cpp)
  target_link_libraries(bench_window PRIVATE discsplit_window benchmark::benchmark discsplit_warnings)
endif()
