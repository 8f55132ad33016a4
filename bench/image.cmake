# Slack of the disc image accounting against xorriso on library-sized trees (POSIX: xorriso).
if(NOT WIN32)
  add_executable(discsplit_image_slack ${CMAKE_CURRENT_LIST_DIR}/image_slack.cpp)
  target_include_directories(discsplit_image_slack
    PRIVATE ${PROJECT_SOURCE_DIR}/planning/tests)
  target_link_libraries(discsplit_image_slack PRIVATE discsplit_planning discsplit_warnings)
endif()
