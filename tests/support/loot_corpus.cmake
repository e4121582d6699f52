# The loot corpus generator, shared by the reading bench and the screen-reading tests; defined
# by whichever of the two folders comes first.
if(NOT TARGET loot_corpus)
  find_package(OpenCV REQUIRED COMPONENTS freetype imgcodecs)
  add_library(loot_corpus STATIC ${PROJECT_SOURCE_DIR}/tests/support/loot_corpus.cpp
                                 ${PROJECT_SOURCE_DIR}/tests/support/loot_faces.cpp)
  target_include_directories(loot_corpus PUBLIC "${PROJECT_SOURCE_DIR}")
  target_link_libraries(loot_corpus PUBLIC screen_reading opencv_freetype opencv_imgcodecs)
  ravelin_warnings(loot_corpus)
endif()
