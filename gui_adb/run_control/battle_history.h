#pragma once
// The battle history: one CSV row (RFC 4180, UTF-8, header once) per counted battle in
// logs/battles.csv, for the morning after. A failed write is one warning in the run's log and
// never stops the run.
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

#include "bot_engine_adb/ravelin_adb.h"
#include "gui_adb/run_control/disk_log.h"

namespace ravelin::run_control {

inline constexpr const char* BATTLES_FILE = "battles.csv";
inline constexpr const char* BATTLES_HEADER =
    "start_time,battle,skipped,gold,elixir,dark,deploy_seconds,battle_seconds,"
    "end_screens_found,walls_added";

// One field as RFC 4180 writes it: quoted, with quotes doubled, when it holds a comma, a quote
// or a line break.
std::string csv_field(const std::string& text);

// The record's row, without its line end.
std::string battle_row(const BattleRecord& record, const LocalTimeSource& local_time);

class BattleHistory {
 public:
  explicit BattleHistory(std::filesystem::path file,
                         LocalTimeSource local_time = platform::local_time);

  // Appends the row (and the header first when the file is new or empty). `log` hears the
  // warning of a failed write; once per history, so that a broken disk is not a line a battle.
  void append(const BattleRecord& record, const LogCallback& log);

  const std::filesystem::path& file() const { return file_; }

 private:
  std::filesystem::path file_;
  LocalTimeSource local_time_;
  std::mutex mutex_;
  bool warned_ = false;
};

// The engine's battle callback for a run logging to `log`; it keeps the history alive.
BattleCallback battle_callback(std::shared_ptr<BattleHistory> history, LogCallback log);

}  // namespace ravelin::run_control
