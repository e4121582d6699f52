/*
 * Takes log lines from calling threads into a bounded in-memory queue and lets a single writer
 * thread put them into per-day files. The writer swaps the whole queue out under the mutex and
 * does the formatting, file choice and disk work without holding it, so callers contend only for
 * short moments. Two running totals, lines accepted and lines dealt with, tell a flush when its
 * own lines are through. The first disk error switches the log off: the queue is emptied, later
 * lines are ignored and waiting flushes are released.
 */
#include "gui_adb/run_control/disk_log.h"

#include <cerrno>
#include <cstring>
#include <regex>
#include <system_error>
#include <utility>
#include <vector>

#include <fmt/format.h>

namespace ravelin::run_control {

namespace fs = std::filesystem;

namespace {

bool same_day(const platform::CivilTime& a, const platform::CivilTime& b) {
  return a.year == b.year && a.month == b.month && a.day == b.day;
}

long day_number(const platform::CivilTime& t) {
  return platform::days_from_civil(t.year, t.month, t.day);
}

// A log line is one line in the file, whatever the text held.
std::string one_line(std::string_view text) {
  std::string line(text);
  for (char& c : line) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  return line;
}

// Callers set errno to 0 before the stream operation; if it is still 0 afterwards, the stream
// failed without a system code and the fixed text stands in.
std::string errno_text() {
  const int code = errno;
  return code != 0 ? std::string(std::strerror(code)) : std::string("yazma hatası");
}

}  // namespace

// Keep this in step with the pattern in _remove_old_files(): a name that pattern does not match is
// never deleted.
std::string log_file_name(const platform::CivilTime& day, int part) {
  if (part == 0) return fmt::format("ravelin-{}.log", platform::iso_date(day));
  return fmt::format("ravelin-{}.{}.log", platform::iso_date(day), part);
}

DiskLog::DiskLog(DiskLogOptions options) : options_(std::move(options)) {
  if (!options_.clock) options_.clock = system_clock();
  if (!options_.local_time) options_.local_time = platform::local_time;
  // Started last, once the clock and local-time defaults are in place, since _run() uses both
  // straight away.
  writer_ = std::thread([this] { _run(); });
}

DiskLog::~DiskLog() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  writer_.join();
}

void DiskLog::write(std::string_view line) {
  const double wall = options_.clock->wall();
  {
    std::lock_guard lock(mutex_);
    // Refused lines are not counted, so no flush() waits for them.
    if (failing_ || stopping_) return;
    ++queued_total_;
    if (queue_.size() >= options_.queue_limit) {
      ++dropped_;
      ++written_total_;  // given up: flush() must not wait for it
      return;
    }
    queue_.push_back(Entry{wall, std::string(line)});
  }
  wake_.notify_one();
}

void DiskLog::on_failure(LogCallback sink) {
  std::optional<std::string> pending;
  {
    std::lock_guard lock(mutex_);
    failure_sink_ = sink;
    pending = std::exchange(pending_warning_, std::nullopt);
  }
  if (pending && sink) sink(*pending);
}

void DiskLog::flush() {
  std::unique_lock lock(mutex_);
  const std::uint64_t target = queued_total_;
  // A failure clears the queue without counting its lines, so the totals might never meet; failed_
  // is the way out.
  drained_.wait(lock, [&] { return written_total_ >= target || failed_; });
}

bool DiskLog::failed() const {
  std::lock_guard lock(mutex_);
  return failed_;
}

void DiskLog::_run() {
  _remove_old_files();
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [&] { return stopping_ || !queue_.empty() || dropped_ > 0; });
    if (queue_.empty() && dropped_ == 0 && stopping_) break;
    std::deque<Entry> batch;
    batch.swap(queue_);
    const std::size_t dropped = std::exchange(dropped_, 0);
    lock.unlock();
    if (dropped > 0) {
      _write_entry(Entry{
          options_.clock->wall(),
          fmt::format("⚠️ Günlük kuyruğu doldu: {} satır diske yazılmadı", dropped)});
    }
    for (const Entry& entry : batch) _write_entry(entry);
    lock.lock();
    // The notice about dropped lines never entered queued_total_, so it is not added here; the
    // dropped lines themselves were counted in write().
    written_total_ += batch.size();
    drained_.notify_all();
  }
  file_.close();
}

void DiskLog::_remove_old_files() {
  const platform::CivilTime today = options_.local_time(options_.clock->wall());
  // With keep_days 30 on 31 March, files of 1 March stay and those of the last day of February go.
  const long oldest_kept = day_number(today) - options_.keep_days;
  static const std::regex NAME(R"(ravelin-(\d{4})-(\d{2})-(\d{2})(\.\d+)?\.log)");
  std::error_code ec;
  // Collected first and deleted after the walk, because it is unspecified what a directory
  // iterator sees of entries removed meanwhile.
  std::vector<fs::path> old;
  for (fs::directory_iterator it(options_.folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    std::smatch m;
    if (!std::regex_match(name, m, NAME)) continue;
    const long day = platform::days_from_civil(std::stoi(m[1]), std::stoi(m[2]), std::stoi(m[3]));
    if (day < oldest_kept) old.push_back(it->path());
  }
  // A file that will not go is left for the next start; the log itself is not at stake.
  for (const fs::path& file : old) fs::remove(file, ec);
}

void DiskLog::_open_for(const platform::CivilTime& day, std::size_t next_line_bytes) {
  std::error_code ec;
  fs::create_directories(options_.folder, ec);
  if (ec) {
    _fail(fmt::format("{}: {}", options_.folder.string(), ec.message()));
    return;
  }
  // After a restart the day goes on in its last file, unless that one is full.
  int part = file_day_ && same_day(*file_day_, day) ? file_part_ + 1 : 0;
  // With parts 1 and 2 on disk the probe stops at 2, the first part without a successor.
  if (part == 0) {
    while (fs::exists(options_.folder / log_file_name(day, part + 1), ec)) ++part;
  }
  std::uintmax_t size = 0;
  for (;;) {
    const fs::path path = options_.folder / log_file_name(day, part);
    size = fs::exists(path, ec) && fs::is_regular_file(path, ec) ? fs::file_size(path, ec) : 0;
    if (ec) size = 0;
    // An empty file takes the line even if the line alone exceeds the limit; otherwise no part
    // would ever fit and the loop would not end. With a limit of 100, 90 bytes plus 10 still fit,
    // while 90 plus 11 move on to the next part.
    if (size == 0 || size + next_line_bytes <= options_.file_limit) break;
    ++part;
  }
  const fs::path path = options_.folder / log_file_name(day, part);
  file_.close();
  file_.clear();
  errno = 0;
  file_.open(path, std::ios::binary | std::ios::app);
  if (!file_) {
    _fail(fmt::format("{}: {}", path.string(), errno_text()));
    return;
  }
  file_day_ = day;
  file_part_ = part;
  file_size_ = size;
}

void DiskLog::_write_entry(const Entry& entry) {
  {
    std::lock_guard lock(mutex_);
    if (failing_) return;
  }
  // The day comes from the moment of logging, so a line queued just before midnight still belongs
  // to the old day's file.
  const platform::CivilTime at = options_.local_time(entry.wall);
  const std::string line = fmt::format("{} {}\n", platform::clock_text(at), one_line(entry.text));
  const bool new_day = !file_day_ || !same_day(*file_day_, at);
  const bool full = file_size_ > 0 && file_size_ + line.size() > options_.file_limit;
  if (new_day || full || !file_.is_open()) {
    if (new_day) file_day_.reset();
    _open_for(at, line.size());
    if (!file_.is_open()) return;
  }
  errno = 0;
  file_.write(line.data(), static_cast<std::streamsize>(line.size()));
  file_.flush();
  if (!file_) {
    _fail(fmt::format("{}: {}", (options_.folder / log_file_name(at, file_part_)).string(),
                      errno_text()));
    file_.close();
    return;
  }
  file_size_ += line.size();
}

void DiskLog::_fail(const std::string& what) {
  LogCallback sink;
  const std::string warning =
      fmt::format("⚠️ Günlük diske yazılamıyor, diske yazma durduruldu: {}", what);
  {
    std::lock_guard lock(mutex_);
    if (failing_) return;
    failing_ = true;
    queue_.clear();
    sink = failure_sink_;
    if (!sink) pending_warning_ = warning;
  }
  // Called without the mutex: LineWriter's sink takes a lock that another thread may hold while
  // inside write(), and the two would deadlock.
  if (sink) sink(warning);
  {
    // Only now: whoever flushes sees the warning delivered.
    std::lock_guard lock(mutex_);
    failed_ = true;
  }
  drained_.notify_all();
}

LogCallback also_to_disk(std::shared_ptr<DiskLog> disk, LogCallback next) {
  return [disk = std::move(disk), next = std::move(next)](std::string_view line) {
    if (disk) disk->write(line);
    if (next) next(line);
  };
}

}  // namespace ravelin::run_control
