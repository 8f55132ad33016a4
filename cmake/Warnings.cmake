# One target carries the warning flags; every target of the project links it PRIVATE.
add_library(discsplit_warnings INTERFACE)
if(MSVC)
  target_compile_options(discsplit_warnings INTERFACE /W4 $<$<BOOL:${DISCSPLIT_WERROR}>:/WX>)
else()
  target_compile_options(discsplit_warnings INTERFACE
    -Wall -Wextra -Wshadow -Wconversion -Wsign-conversion -Wnon-virtual-dtor
    -Wold-style-cast -Wcast-align -Wunused -Woverloaded-virtual -Wpedantic
    -Wnull-dereference -Wdouble-promotion -Wformat=2 -Wimplicit-fallthrough
    $<$<BOOL:${DISCSPLIT_WERROR}>:-Werror>)
endif()

# Tests: GoogleTest from the system.
if(BUILD_TESTING)
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()
