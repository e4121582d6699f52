# Tests that need nothing but the built programs, for builds without the test suite (the
# suite itself runs on Linux: it uses Debian's adb server, /proc and POSIX processes).
option(RAVELIN_SMOKE_TESTS "Register the built programs' smoke tests" OFF)
if(NOT RAVELIN_SMOKE_TESTS OR RAVELIN_BUILD_TESTS)
  return()
endif()

enable_testing()
# The updater starts, with its DLLs found, and prints its usage line in UTF-8.
add_test(NAME updater_usage COMMAND RavelinUpdater)
set_tests_properties(updater_usage PROPERTIES
  PASS_REGULAR_EXPRESSION "Kullanım: RavelinUpdater\\.exe <zip_yolu> <kurulum_klasoru>")
