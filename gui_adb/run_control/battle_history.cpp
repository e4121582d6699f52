/*
 * Turns a finished battle into a CSV line and appends it to the history file, opening and closing
 * the file for each battle. battle_callback wraps this for the engine, and the mutex lets several
 * threads share one history. Failures end up as text in one place, where at most one of them is
 * logged.
 */
#include "gui_adb/run_control/battle_history.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>
#include <system_error>
#include <utility>

#include <fmt/format.h>

namespace ravelin::run_control {

namespace fs = std::filesystem;

namespace {

constexpr const char* RECORD_END = "\r\n";

}  // namespace

std::string csv_field(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

// The order must match BATTLES_HEADER. fmt ignores the locale here, so the decimal sign is a point
// and the comma stays a separator.
std::string battle_row(const BattleRecord& r, const LocalTimeSource& local_time) {
  return fmt::format("{},{},{},{},{},{},{:.1f},{},{},{}",
                     csv_field(platform::iso_date_time(local_time(r.start_wall))), r.number,
                     r.skipped, r.loot.gold, r.loot.elixir, r.loot.dark, r.deploy_seconds,
                     r.battle_seconds, r.end_screens_found ? "yes" : "no", r.walls_added);
}

// An empty function passed as the time source is replaced by platform::local_time.
BattleHistory::BattleHistory(fs::path file, LocalTimeSource local_time)
    : file_(std::move(file)),
      local_time_(local_time ? std::move(local_time) : LocalTimeSource(platform::local_time)) {}

void BattleHistory::append(const BattleRecord& record, const LogCallback& log) {
  const std::string row = battle_row(record, local_time_) + RECORD_END;
  std::lock_guard lock(mutex_);
  std::string failure;
  std::error_code ec;
  if (file_.has_parent_path()) fs::create_directories(file_.parent_path(), ec);
  if (ec) {
    failure = ec.message();
  } else {
    // Must be asked before the file is opened, since opening for append creates it.
    const bool fresh = !fs::exists(file_, ec) || fs::file_size(file_, ec) == 0;
    // Cleared so that an error left by an earlier call is not reported as this one's.
    errno = 0;
    std::ofstream out(file_, std::ios::binary | std::ios::app);
    if (out) {
      // Header and first row go out in one write; binary mode keeps the line ends as given.
      const std::string bytes = (fresh ? std::string(BATTLES_HEADER) + RECORD_END : "") + row;
      out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
      // Brings a buffered write error to light before the stream is tested.
      out.flush();
    }
    if (!out) failure = errno != 0 ? std::strerror(errno) : "yazma hatası";
  }
  // A failure without a log does not use up the warning. `log` is called with the lock held, so it
  // must not append to this history.
  if (failure.empty() || warned_ || !log) return;
  warned_ = true;
  log(fmt::format("⚠️ Savaş geçmişi yazılamadı: {}: {}", file_.string(), failure));
}

BattleCallback battle_callback(std::shared_ptr<BattleHistory> history, LogCallback log) {
  return [history = std::move(history), log = std::move(log)](const BattleRecord& record) {
    history->append(record, log);
  };
}

}  // namespace ravelin::run_control
