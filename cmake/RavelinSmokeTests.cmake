# Tests of the built programs and the program folder. The updater's usage test is for builds
# without the test suite (Windows: the suite itself runs on Linux, where it uses Debian's adb
# server, /proc and POSIX processes).
option(RAVELIN_SMOKE_TESTS "Register the built programs' smoke tests" OFF)
if(NOT RAVELIN_SMOKE_TESTS AND NOT RAVELIN_BUILD_TESTS)
  return()
endif()
enable_testing()

add_test(NAME install_layout
         COMMAND "${CMAKE_COMMAND}" "-DBUILD_DIR=${PROJECT_BINARY_DIR}"
                 "-DPREFIX=${PROJECT_BINARY_DIR}/install_layout_check"
                 "-DEXE_SUFFIX=${CMAKE_EXECUTABLE_SUFFIX}"
                 -P "${CMAKE_CURRENT_LIST_DIR}/CheckInstallLayout.cmake")
set_tests_properties(install_layout PROPERTIES TIMEOUT 300)

if(RAVELIN_SMOKE_TESTS AND NOT RAVELIN_BUILD_TESTS)
  # The updater starts, with its DLLs found, and prints its usage line in UTF-8.
  add_test(NAME updater_usage COMMAND RavelinUpdater)
  set_tests_properties(updater_usage PROPERTIES
    PASS_REGULAR_EXPRESSION "Kullanım: RavelinUpdater\\.exe <zip_yolu> <kurulum_klasoru>")
endif()
