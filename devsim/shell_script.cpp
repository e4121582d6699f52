/*
 * Cuts a command line into steps in two passes. The first looks for operators outside quotes and
 * records segments of the line; the second has split_shell_words turn each command and target into
 * words. The scan skips quotes and escapes without removing them, so that the second pass still
 * sees them and nothing is unquoted twice.
 */
#include "devsim/shell_script.h"

#include "devsim/shell_words.h"

namespace devsim {
namespace {

// Holds views into the line being parsed, so it must not outlive that text.
struct Segment {
  ShellStep::Join join;
  std::string_view command;
  std::optional<std::string_view> target;
};

ShellStep to_step(const Segment& segment) {
  ShellStep step;
  step.join = segment.join;
  // A single "&" or "|" is still part of the command text here and is refused by this call.
  step.words = split_shell_words(segment.command);
  if (segment.target) {
    auto target = split_shell_words(*segment.target);
    if (target.size() != 1) throw ShellSyntaxError("a redirection needs one file name");
    step.output_file = target.front();
  }
  if (step.words.empty() && segment.join != ShellStep::Join::always)
    throw ShellSyntaxError("an operator without a command");
  return step;
}

}  // namespace

std::vector<ShellStep> parse_shell_script(std::string_view line) {
  std::vector<Segment> segments;
  ShellStep::Join join = ShellStep::Join::always;
  std::size_t start = 0;
  std::optional<std::size_t> redirect;  // the position of '>' in the current segment
  // Ends the current segment at end and starts the next one at next. For "a > f && b" the
  // redirection is at 2 and the cut at 6, giving the command "a " and the target " f ".
  auto cut = [&](std::size_t end, std::size_t next, ShellStep::Join next_join) {
    Segment segment{join, {}, std::nullopt};
    if (redirect) {
      segment.command = line.substr(start, *redirect - start);
      segment.target = line.substr(*redirect + 1, end - *redirect - 1);
    } else {
      segment.command = line.substr(start, end - start);
    }
    // Only the final cut passes the same position twice, so an empty command is let through at the
    // end of the line.
    const bool at_operator = next != end;
    if (at_operator && !redirect &&
        segment.command.find_first_not_of(" \t\r\n") == std::string_view::npos)
      throw ShellSyntaxError("an operator without a command");
    segments.push_back(segment);
    start = next;
    join = next_join;
    redirect.reset();
  };
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '\\') {
      ++i;
    } else if (c == '\'') {
      i = line.find('\'', i + 1);
      if (i == std::string_view::npos) throw ShellSyntaxError("unterminated quoted string");
    } else if (c == '"') {
      for (++i; i < line.size() && line[i] != '"'; ++i)
        if (line[i] == '\\') ++i;
      if (i >= line.size()) throw ShellSyntaxError("unterminated quoted string");
    } else if (c == ';') {
      cut(i, i + 1, ShellStep::Join::always);
    } else if (c == '&' && i + 1 < line.size() && line[i + 1] == '&') {
      cut(i, i + 2, ShellStep::Join::if_ok);
      // The cut covers both characters; without this step the second one would be scanned again.
      ++i;
    } else if (c == '|' && i + 1 < line.size() && line[i + 1] == '|') {
      cut(i, i + 2, ShellStep::Join::if_failed);
      ++i;
    } else if (c == '>') {
      if (redirect) throw ShellSyntaxError("unsupported syntax '>'");
      redirect = i;
    }
  }
  // An empty line still yields one segment, and so one step without words.
  cut(line.size(), line.size(), join);
  std::vector<ShellStep> steps;
  for (const Segment& segment : segments) {
    ShellStep step = to_step(segment);
    // A trailing ";" leaves an empty last command, as sh allows.
    if (step.words.empty() && &segment == &segments.back() && segments.size() > 1 &&
        segment.join == ShellStep::Join::always)
      continue;
    steps.push_back(std::move(step));
  }
  return steps;
}

}  // namespace devsim
