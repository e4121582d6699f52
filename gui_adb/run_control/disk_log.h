#pragma once
// The log on disk: every line also appended to logs/ravelin-YYYY-MM-DD.log, stamped with the
// local time, by one writer thread behind a bounded queue, so that a slow or broken disk never
// holds up the thread that logs. A day's file rolls over at local midnight and at a size limit
// (ravelin-YYYY-MM-DD.1.log, ...); old days are removed at start-up. When the disk fails, one
// warning goes to the failure sink and the disk is left alone from then on.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "bot_engine_adb/ravelin_adb.h"
#include "platform/clock.h"
#include "platform/local_time.h"

namespace ravelin::run_control {

inline constexpr std::uintmax_t LOG_FILE_LIMIT = 20ULL * 1024 * 1024;
inline constexpr int LOG_KEEP_DAYS = 30;
inline constexpr const char* LOGS_FOLDER = "logs";

using LocalTimeSource = std::function<platform::CivilTime(double wall)>;

struct DiskLogOptions {
  std::filesystem::path folder;  // created with its parents when missing
  std::shared_ptr<Clock> clock = system_clock();
  LocalTimeSource local_time = platform::local_time;
  std::uintmax_t file_limit = LOG_FILE_LIMIT;
  std::size_t queue_limit = 20000;  // lines waiting; beyond it lines are counted and dropped
  int keep_days = LOG_KEEP_DAYS;
};

// "ravelin-YYYY-MM-DD.log", or with ".N" before ".log" for the day's N-th follow-up file.
std::string log_file_name(const platform::CivilTime& day, int part);

class DiskLog {
 public:
  explicit DiskLog(DiskLogOptions options);
  // Writes what is queued, then ends the writer thread.
  ~DiskLog();
  DiskLog(const DiskLog&) = delete;
  DiskLog& operator=(const DiskLog&) = delete;

  // Any thread; never waits for the disk.
  void write(std::string_view line);
  // Where the one failure warning goes; one given before a failure hears about it later.
  void on_failure(LogCallback sink);
  // Waits until every line written before the call is on disk (or given up).
  void flush();
  bool failed() const;

 private:
  struct Entry {
    double wall;
    std::string text;
  };

  void _run();
  void _remove_old_files();
  void _write_entry(const Entry& entry);
  void _open_for(const platform::CivilTime& day, std::size_t next_line_bytes);
  void _fail(const std::string& what);

  DiskLogOptions options_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable drained_;
  std::deque<Entry> queue_;
  std::size_t dropped_ = 0;
  std::uint64_t queued_total_ = 0;
  std::uint64_t written_total_ = 0;  // lines handled by the writer (on disk or given up)
  bool stopping_ = false;
  bool failing_ = false;  // the disk has failed; writing stops at once
  bool failed_ = false;   // ... and its warning has been handed on
  std::optional<std::string> pending_warning_;
  LogCallback failure_sink_;

  // Writer thread only.
  std::ofstream file_;
  std::optional<platform::CivilTime> file_day_;
  int file_part_ = 0;
  std::uintmax_t file_size_ = 0;

  std::thread writer_;
};

// A log callback that writes to `disk` (kept alive by the callback) and then to `next`.
LogCallback also_to_disk(std::shared_ptr<DiskLog> disk, LogCallback next);

}  // namespace ravelin::run_control
