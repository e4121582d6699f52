# Shared target settings: warnings on in our own code. They become errors only where
# RAVELIN_WARNINGS_AS_ERRORS asks for it (our test builds): a user's or packager's compiler,
# newer or older than ours, may warn falsely, and that must never stop their build.
function(ravelin_warnings target)
  if(MSVC)
    target_compile_options(${target} PRIVATE /W4 /permissive- /utf-8)
    if(RAVELIN_WARNINGS_AS_ERRORS)
      target_compile_options(${target} PRIVATE /WX)
    endif()
  else()
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion
                                             -Wno-sign-conversion)
    if(RAVELIN_WARNINGS_AS_ERRORS)
      target_compile_options(${target} PRIVATE -Werror)
    endif()
    if(RAVELIN_SANITIZE)
      # Optimising with the sanitizers makes GCC 12 warn falsely inside std::regex and
      # std::function ("may be used uninitialized"); ASan itself checks those reads.
      target_compile_options(${target} PRIVATE -Wno-maybe-uninitialized)
    endif()
  endif()
endfunction()

# One static library per folder: every .cpp in it (not in subfolders), headers found by
# "folder/name.h" from the project root.
function(ravelin_library name)
  cmake_parse_arguments(ARG "" "DIR" "SOURCES;EXCLUDE;LINK;PRIVATE_LINK" ${ARGN})
  if(NOT ARG_DIR)
    set(ARG_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
  endif()
  if(ARG_SOURCES)
    set(srcs ${ARG_SOURCES})
  else()
    file(GLOB srcs CONFIGURE_DEPENDS "${ARG_DIR}/*.cpp")
  endif()
  foreach(ex IN LISTS ARG_EXCLUDE)
    list(FILTER srcs EXCLUDE REGEX "${ex}")
  endforeach()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}")
  target_link_libraries(${name} PUBLIC ${ARG_LINK} PRIVATE ${ARG_PRIVATE_LINK})
  ravelin_warnings(${name})
endfunction()

# Test code itself is compiled at -O2 where the build asks for more: what it tests keeps its
# build's optimisation, the test files (heavy with GoogleMock's templates) compile faster, and
# GCC 12 gives false -Warray-bounds/-Wrestrict warnings on their string building at -O3.
function(ravelin_test_code target)
  ravelin_warnings(${target})
  if(NOT MSVC)
    target_compile_options(${target} PRIVATE $<$<CONFIG:Release,MinSizeRel>:-O2>)
  endif()
endfunction()

# One GoogleTest executable per subsystem: every .cpp in the folder.
function(ravelin_test name)
  cmake_parse_arguments(ARG "SERIAL" "DIR;TIMEOUT;COST" "LINK;LABELS" ${ARGN})
  if(NOT ARG_DIR)
    set(ARG_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
  endif()
  file(GLOB srcs CONFIGURE_DEPENDS "${ARG_DIR}/*.cpp")
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${ARG_LINK} GTest::gtest GTest::gmock GTest::gtest_main)
  ravelin_test_code(${name})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  include(GoogleTest)
  set(props TIMEOUT ${ARG_TIMEOUT})
  if(ARG_SERIAL AND RAVELIN_SANITIZE)
    # Under the sanitizers the in-process tests beside them take so much CPU that the sped-up
    # clocks of real servers and devices fall behind: those tests run alone there.
    list(APPEND props RUN_SERIAL TRUE COST 1000)
  elseif(ARG_SERIAL)
    # Tests with real servers and devices run one at a time among themselves, but beside the
    # in-process tests, which leave them their ports and sped-up clocks. They are the longest,
    # so they start first instead of making the run's tail.
    list(APPEND props RESOURCE_LOCK real_devices COST 1000)
  elseif(ARG_COST)
    list(APPEND props COST ${ARG_COST})
  endif()
  if(ARG_LABELS)
    list(APPEND props LABELS "${ARG_LABELS}")
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ${props})
endfunction()
