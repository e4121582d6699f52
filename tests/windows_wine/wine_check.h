#pragma once
// A tiny check harness for the programs that run under Wine: mingw has no GoogleTest here.
#include <cstdio>
#include <exception>
#include <functional>
#include <string>
#include <vector>

namespace ravelin::wine_test {

class CheckFailure : public std::exception {
 public:
  explicit CheckFailure(std::string what) : what_(std::move(what)) {}
  const char* what() const noexcept override { return what_.c_str(); }

 private:
  std::string what_;
};

inline void check(bool ok, const std::string& what) {
  if (!ok) throw CheckFailure(what);
}

struct Case {
  const char* name;
  std::function<void()> run;
};

// Runs every case, prints one line per case and a closing "N passed, N failed" line; the
// exit status is non-zero when any case failed.
inline int run_cases(const std::vector<Case>& cases) {
  int passed = 0;
  int failed = 0;
  for (const auto& c : cases) {
    try {
      c.run();
      ++passed;
      std::printf("ok   %s\n", c.name);
    } catch (const std::exception& e) {
      ++failed;
      std::printf("FAIL %s: %s\n", c.name, e.what());
    }
    std::fflush(stdout);
  }
  std::printf("%d passed, %d failed\n", passed, failed);
  return failed == 0 ? 0 : 1;
}

}  // namespace ravelin::wine_test
