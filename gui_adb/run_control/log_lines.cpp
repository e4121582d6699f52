#include "gui_adb/run_control/log_lines.h"

#include <utility>

namespace ravelin::run_control {

LineWriter::~LineWriter() {
  std::shared_ptr<DiskLog> disk;
  {
    std::lock_guard lock(mutex_);
    disk = std::move(disk_);
  }
  if (!disk) return;
  // What is queued reaches the disk (a failure meanwhile still reports here); then the disk
  // log, should anyone else hold it, no longer knows this writer.
  disk->flush();
  disk->on_failure({});
}

void LineWriter::_write_out(std::string_view line) {
  std::lock_guard lock(mutex_);
  out_ << line << '\n';
  out_.flush();
}

void LineWriter::write(std::string_view line) {
  std::lock_guard lock(mutex_);
  // The disk's queue keeps the stream's order: both are fed under the one lock.
  out_ << line << '\n';
  out_.flush();
  if (disk_) disk_->write(line);
}

LogCallback LineWriter::callback() {
  return [this](std::string_view line) { write(line); };
}

void LineWriter::keep_on_disk(std::shared_ptr<DiskLog> disk) {
  disk->on_failure([this](std::string_view line) { _write_out(line); });
  std::lock_guard lock(mutex_);
  disk_ = std::move(disk);
}

}  // namespace ravelin::run_control
