# Cross-compiles for 64-bit Windows with Debian's MinGW-w64 (the POSIX thread model, which
# std::thread and GoogleTest need) and runs what it builds under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(DISCSPLIT_MINGW_TRIPLE x86_64-w64-mingw32)
find_program(CMAKE_C_COMPILER ${DISCSPLIT_MINGW_TRIPLE}-gcc-posix REQUIRED)
find_program(CMAKE_CXX_COMPILER ${DISCSPLIT_MINGW_TRIPLE}-g++-posix REQUIRED)
find_program(CMAKE_RC_COMPILER ${DISCSPLIT_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${DISCSPLIT_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Windows 7 and later.
add_compile_definitions(_WIN32_WINNT=0x0601 WINVER=0x0601)
# Static runtime: Wine (or a bare Windows) needs no MinGW DLLs beside the programs.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

get_filename_component(DISCSPLIT_SOURCE_ROOT "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)

# GoogleTest is built from Debian's source package with this compiler.
if(NOT DEFINED GTest_DIR)
  set(GTest_DIR "${DISCSPLIT_SOURCE_ROOT}/tests/windows/gtest" CACHE PATH
      "Builds GoogleTest from source for the cross build")
endif()

# Tests run under Wine, in a prefix private to the build. GoogleTest lists a program's tests
# when they are run, not when it is built, so building needs no Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR
    "${DISCSPLIT_SOURCE_ROOT}/tests/windows/wine-run.sh;${CMAKE_BINARY_DIR}/wine")
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
