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
  # GCC 12 at -O3 warns of overlapping copies inside std::string's own operator+ (GCC bug
  # 105329, a false positive fixed in 13).
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(discsplit_warnings INTERFACE -Wno-restrict)
  endif()
endif()

if(BUILD_TESTING)
  include(GoogleTest)
endif()
