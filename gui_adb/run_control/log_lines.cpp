#include "gui_adb/run_control/log_lines.h"

namespace ravelin::run_control {

void LineWriter::write(std::string_view line) {
  std::lock_guard lock(mutex_);
  out_ << line << '\n';
  out_.flush();
}

LogCallback LineWriter::callback() {
  return [this](std::string_view line) { write(line); };
}

}  // namespace ravelin::run_control
