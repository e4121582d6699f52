// The libFuzzer entry of one target; RAVELIN_FUZZ_CHECK names its check.
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "tests/fuzz/promise.h"

// Runs the target's one check on an input. A broken promise, or a standard exception the check let
// escape, is printed and then aborts, which libFuzzer reports as a crash.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    ravelin::fuzz::RAVELIN_FUZZ_CHECK(ravelin::fuzz::Input(data, size));
  } catch (const ravelin::fuzz::BrokenPromise& e) {
    std::fprintf(stderr, "\nbroken promise: %s\n", e.what());
    std::abort();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "\nundocumented exception escaped: %s\n", e.what());
    std::abort();
  }
  return 0;
}
