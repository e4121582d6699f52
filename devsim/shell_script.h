#pragma once
// A command line as a list of simple commands joined by ";", "&&" and "||", each with at most
// one output redirection "> FILE". Pipes, background jobs and expansions stay refused.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace devsim {

struct ShellStep {
  enum class Join { always, if_ok, if_failed };  // how it follows the step before
  Join join = Join::always;
  std::vector<std::string> words;
  std::optional<std::string> output_file;
};

// Throws ShellSyntaxError (shell_words.h) for what the device's shell could not run.
std::vector<ShellStep> parse_shell_script(std::string_view line);

}  // namespace devsim
