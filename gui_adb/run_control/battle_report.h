#pragma once
// The morning-after report from logs/battles.csv: totals per day and per run, battles and loot
// per hour of running time, the longest stretch without a counted battle, and the hourly
// figures a picture of the period is drawn from.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace ravelin::run_control {

// A battle history that cannot be read; what() names the line and what is wrong.
class HistoryFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct LootSum {
  std::int64_t gold = 0;
  std::int64_t elixir = 0;
  std::int64_t dark = 0;
};

struct HistoryRow {
  std::string start_text;  // as written: local time with its offset
  double start_epoch = 0;  // seconds since the Unix epoch
  int utc_offset_minutes = 0;
  std::int64_t battle = 0;  // number within its run
  int skipped = 0;
  LootSum loot;
  double deploy_seconds = 0;
  std::int64_t battle_seconds = 0;
  bool end_screens_found = true;
  int walls_added = 0;
};

// Every row after the header. Throws HistoryFormatError.
std::vector<HistoryRow> parse_battle_history(std::string_view csv);
// The same from the file; a missing or unreadable file is a HistoryFormatError too.
std::vector<HistoryRow> read_battle_history(const std::filesystem::path& file);

struct DayTotal {
  std::string date;  // YYYY-MM-DD, local
  std::int64_t battles = 0;
  LootSum loot;
};

// Battles counted on from 1 by one run of the bot.
struct RunTotal {
  std::string first_start;
  std::string last_start;
  double running_seconds = 0;  // first start to the end of the last battle
  std::int64_t battles = 0;
  LootSum loot;
  int walls_added = 0;
  int missed_end_screens = 0;
};

struct HourFigures {
  std::string label;  // "MM-DD HH", local
  std::int64_t battles = 0;
  LootSum loot;
};

struct BattleReport {
  std::optional<std::string> since;
  std::vector<DayTotal> days;
  std::vector<RunTotal> runs;
  std::int64_t battles = 0;
  LootSum loot;
  double running_seconds = 0;
  double longest_gap_seconds = 0;  // between two battles' starts
  std::string gap_from;
  std::string gap_to;
  std::vector<HourFigures> hours;  // every hour from the first battle's to the last one's
};

// `since`: YYYY-MM-DD; only rows of that local day and later count.
BattleReport make_battle_report(const std::vector<HistoryRow>& rows,
                                const std::optional<std::string>& since = std::nullopt);

std::string report_text(const BattleReport& report);

// Whether `text` is a real YYYY-MM-DD date.
bool is_iso_date(std::string_view text);

}  // namespace ravelin::run_control
