#pragma once
// The scripted forms of the capture tool's command line.
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "gui_adb/run_control/run_environment.h"

namespace ravelin::capture {

inline constexpr int USAGE_STATUS = 2;

extern const char* const USAGE;

class UsageError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

enum class CommandKind { shot, template_cut, points, check };

struct ToolCommand {
  CommandKind kind = CommandKind::check;
  bool window = false;           // no --rect / --set (or no command): the window does it
  std::filesystem::path file;    // shot
  std::string name;              // template
  std::string subfolder;         // template: empty or a card folder
  cv::Rect rect;                 // template
  bool replace = false;          // template
  std::string points;            // points: the text of --set
  std::filesystem::path folder;  // empty: the program's folder
  run_control::ServerAddress server;
};

// The arguments after the program name; none opens the window's template list. Throws
// UsageError with the reason.
ToolCommand parse_command_line(const std::vector<std::string>& args);

}  // namespace ravelin::capture
