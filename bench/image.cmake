# Slack of the disc image accounting against xorriso on library-sized trees (POSIX: xorriso).
if(NOT WIN32)
  add_executable(discsplit_image_slack ${CMAKE_CURRENT_LIST_DIR}/image_slack.cpp)
  target_link_libraries(discsplit_image_slack PRIVATE discsplit_image_tree discsplit_warnings)
endif()
