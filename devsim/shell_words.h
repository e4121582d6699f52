#pragma once
// Splits a device shell command line into words the way sh does for simple commands: blanks
// separate, single quotes keep everything, double quotes and backslashes escape. Operators
// and expansions are refused rather than misread.
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace devsim {

class ShellSyntaxError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

std::vector<std::string> split_shell_words(std::string_view line);

}  // namespace devsim
