#pragma once
// The log of a run without a window: every line written and flushed as it comes, whole, even
// when several threads log at once; and, once given a disk log, kept there as well.
#include <memory>
#include <mutex>
#include <ostream>
#include <string_view>

#include "bot_engine_adb/ravelin_adb.h"
#include "gui_adb/run_control/disk_log.h"

namespace ravelin::run_control {

class LineWriter {
 public:
  explicit LineWriter(std::ostream& out) : out_(out) {}
  ~LineWriter();
  LineWriter(const LineWriter&) = delete;
  LineWriter& operator=(const LineWriter&) = delete;

  void write(std::string_view line);
  // A log callback writing here; the writer must outlive it.
  LogCallback callback();
  // Every line from now on also goes to `disk`; its failure warning to the stream only.
  void keep_on_disk(std::shared_ptr<DiskLog> disk);

 private:
  void _write_out(std::string_view line);

  std::mutex mutex_;
  std::ostream& out_;
  std::shared_ptr<DiskLog> disk_;  // last: its writer thread ends before the rest goes
};

}  // namespace ravelin::run_control
