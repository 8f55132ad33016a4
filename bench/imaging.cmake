# Writing a disc image, against xorriso on the same tree (bench/image_write.sh); POSIX only.
if(TARGET discsplit_imaging)
  add_executable(discsplit_image_write ${CMAKE_CURRENT_LIST_DIR}/image_write.cpp)
  target_link_libraries(discsplit_image_write PRIVATE discsplit_imaging discsplit_warnings)
endif()
