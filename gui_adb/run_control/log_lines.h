#pragma once
// The log of a run without a window: every line written and flushed as it comes, whole, even
// when several threads log at once.
#include <mutex>
#include <ostream>
#include <string_view>

#include "bot_engine_adb/ravelin_adb.h"

namespace ravelin::run_control {

class LineWriter {
 public:
  explicit LineWriter(std::ostream& out) : out_(out) {}
  void write(std::string_view line);
  // A log callback writing here; the writer must outlive it.
  LogCallback callback();

 private:
  std::mutex mutex_;
  std::ostream& out_;
};

}  // namespace ravelin::run_control
