# The tests need GoogleTest (and GoogleMock). Where it is missing the build goes on without
# them and says so, unless the tests were asked for by name (-DBUILD_TESTING=ON).
find_package(GTest QUIET)
if(NOT GTest_FOUND)
  if(BUILD_TESTING)
    message(FATAL_ERROR "BUILD_TESTING is on but GoogleTest was not found: install it with "
                        "`bash scripts/setup.sh test` (libgtest-dev libgmock-dev), or configure "
                        "with -DBUILD_TESTING=OFF")
  endif()
  message(STATUS "GoogleTest not found: the tests are not built "
                 "(bash scripts/setup.sh test installs libgtest-dev and libgmock-dev)")
  set(BUILD_TESTING OFF)
endif()
