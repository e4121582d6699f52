/*
 * Reads the battle history back and condenses it into totals and text. The CSV text is split into
 * records, each record is checked field by field into a row, and the first bad one stops the
 * reading with its line number. make_battle_report then goes through the rows in file order,
 * building days, runs, the longest gap and a gapless list of hours. report_text only formats that
 * result, which also supplies the figures for the picture.
 */
#include "gui_adb/run_control/battle_report.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <iterator>
#include <map>

#include <fmt/format.h>

#include "bot_engine_adb/screen/text.h"
#include "gui_adb/run_control/battle_history.h"
#include "platform/local_time.h"

namespace ravelin::run_control {
namespace {

// Must equal the number of names in BATTLES_HEADER; parse_battle_history indexes the fields up to
// 9 on the strength of it.
constexpr std::size_t COLUMNS = 10;

[[noreturn]] void bad(std::size_t line, const std::string& what) {
  throw HistoryFormatError(fmt::format("battles.csv, line {}: {}", line, what));
}

// The records of an RFC 4180 text, each with the line it starts on.
std::vector<std::pair<std::size_t, std::vector<std::string>>> csv_records(std::string_view text) {
  // A state machine over single characters: `field` collects the current field, `fields` the
  // current record, and `quoted` says whether commas and line breaks are plain text.
  std::vector<std::pair<std::size_t, std::vector<std::string>>> records;
  std::vector<std::string> fields;
  std::string field;
  std::size_t line = 1;
  // Kept apart from `line`, because a quoted field may contain line breaks and errors should name
  // the line where the record began.
  std::size_t record_line = 1;
  bool quoted = false;
  bool any = false;  // the record has begun
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      // Two quotes inside a quoted field stand for one, so "a""b" in the file gives a"b; the
      // second is skipped here.
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        field += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        if (c == '\n') ++line;
        field += c;
      }
      continue;
    }
    // A quote opens a quoted field only while the field is still empty; later in an unquoted field
    // it is an ordinary character.
    if (c == '"' && field.empty()) {
      quoted = true;
      any = true;
    } else if (c == ',') {
      fields.push_back(std::exchange(field, {}));
      any = true;
    } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      // Dropped as half of a CRLF, leaving the line feed to end the record. A lone carriage return
      // stays in the field.
      continue;
    } else if (c == '\n') {
      // Blank lines make no record. `any` is needed for a record whose last field is empty, such
      // as one ending in a comma.
      if (any || !field.empty()) {
        fields.push_back(std::exchange(field, {}));
        records.emplace_back(record_line, std::exchange(fields, {}));
      }
      any = false;
      ++line;
      record_line = line;
    } else {
      field += c;
      any = true;
    }
  }
  if (quoted) bad(record_line, "a quoted field is not closed");
  // The last record may lack its line end.
  if (any || !field.empty()) {
    fields.push_back(field);
    records.emplace_back(record_line, fields);
  }
  return records;
}

// from_chars takes no leading space or plus sign and stops at the first foreign character, so
// comparing `end` with the end of the text rejects "12a" and "1.5". A number too large for T is an
// error too.
template <class T>
T whole(const std::string& text, std::size_t line, const char* column) {
  T value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc{} || end != text.data() + text.size() || value < 0)
    bad(line, fmt::format("{} is not a whole number of 0 or more: \"{}\"", column, text));
  return value;
}

// `ok` is cleared but never set, so one flag can serve a series of calls and be tested once. The
// result means nothing when it is false, and `s` must reach at least to at + 1.
int two_digits(std::string_view s, std::size_t at, bool& ok) {
  if (s[at] < '0' || s[at] > '9' || s[at + 1] < '0' || s[at + 1] > '9') ok = false;
  return (s[at] - '0') * 10 + (s[at + 1] - '0');
}

// "YYYY-MM-DDTHH:MM:SS+HH:MM" as epoch seconds and offset; none when it is not one.
std::optional<std::pair<double, int>> parse_start(std::string_view s) {
  // Length and punctuation come first, which makes the fixed positions below valid to read.
  if (s.size() != 25 || s[4] != '-' || s[7] != '-' || s[10] != 'T' || s[13] != ':' ||
      s[16] != ':' || (s[19] != '+' && s[19] != '-') || s[22] != ':' ||
      !is_iso_date(s.substr(0, 10)))
    return std::nullopt;
  bool ok = true;
  const int year = two_digits(s, 0, ok) * 100 + two_digits(s, 2, ok);
  const int month = two_digits(s, 5, ok);
  const int day = two_digits(s, 8, ok);
  const int hour = two_digits(s, 11, ok);
  const int minute = two_digits(s, 14, ok);
  const int second = two_digits(s, 17, ok);
  // The sign applies to hours and minutes together: -03:30 gives -(3 * 60 + 30) = -210.
  const int offset = (two_digits(s, 20, ok) * 60 + two_digits(s, 23, ok)) * (s[19] == '-' ? -1 : 1);
  // Second 60 is let through for a leap second.
  if (!ok || hour > 23 || minute > 59 || second > 60) return std::nullopt;
  // Counts the local time as if it were UTC and then takes the offset away:
  // 1970-01-01T03:00:00+03:00 gives 10800 - 180 * 60 = 0.
  const double local = static_cast<double>(platform::days_from_civil(year, month, day)) * 86400.0 +
                       hour * 3600.0 + minute * 60.0 + second;
  return std::make_pair(local - offset * 60.0, offset);
}

void add(LootSum& sum, const LootSum& more) {
  sum.gold += more.gold;
  sum.elixir += more.elixir;
  sum.dark += more.dark;
}

// Rounds before choosing the units, so 59.6 seconds reads as 1 dk 0 sn rather than 60 sn. From an
// hour upwards the seconds are dropped: 3725 gives 1 sa 2 dk.
std::string duration_text(double seconds) {
  const auto s = static_cast<std::int64_t>(std::llround(seconds));
  if (s >= 3600) return fmt::format("{} sa {} dk", s / 3600, s % 3600 / 60);
  if (s >= 60) return fmt::format("{} dk {} sn", s / 60, s % 60);
  return fmt::format("{} sn", s);
}

std::string loot_text(std::int64_t battles, const LootSum& loot) {
  return fmt::format("{} savaş | {} altın | {} iksir | {} karanlık", battles,
                     with_thousands(loot.gold), with_thousands(loot.elixir),
                     with_thousands(loot.dark));
}

// `hours` must be above 0; report_text checks that before calling.
std::int64_t per_hour(std::int64_t amount, double hours) {
  return static_cast<std::int64_t>(std::llround(static_cast<double>(amount) / hours));
}

}  // namespace

bool is_iso_date(std::string_view text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
    if (text[i] < '0' || text[i] > '9') return false;
  // Cannot throw, since the loop above has let through nothing but digits.
  const int year = std::stoi(std::string(text.substr(0, 4)));
  const int month = std::stoi(std::string(text.substr(5, 2)));
  const int day = std::stoi(std::string(text.substr(8, 2)));
  if (month < 1 || month > 12 || day < 1) return false;
  // The day must survive the round trip through the calendar.
  const platform::CivilTime back = platform::civil_time(
      static_cast<double>(platform::days_from_civil(year, month, day)) * 86400, 0);
  // An impossible day such as 30 February comes back as another date and fails here.
  return back.year == year && back.month == month && back.day == day;
}

std::vector<HistoryRow> parse_battle_history(std::string_view csv) {
  // Strips a UTF-8 byte order mark, which would otherwise become part of the first column's name
  // and fail the header check.
  if (csv.starts_with("\xEF\xBB\xBF")) csv.remove_prefix(3);
  const auto records = csv_records(csv);
  std::vector<HistoryRow> rows;
  // An empty text is a history without battles, not an error.
  if (records.empty()) return rows;
  std::string header;
  // Compared after parsing, so a header whose names were put in quotes still matches.
  for (std::size_t i = 0; i < records[0].second.size(); ++i)
    header += (i > 0 ? "," : "") + records[0].second[i];
  if (header != BATTLES_HEADER) bad(1, "not the battle history's header: \"" + header + "\"");
  for (std::size_t r = 1; r < records.size(); ++r) {
    const auto& [line, f] = records[r];
    // Must precede any access to the fields by index.
    if (f.size() != COLUMNS) bad(line, fmt::format("{} fields instead of {}", f.size(), COLUMNS));
    HistoryRow row;
    row.start_text = f[0];
    const auto start = parse_start(f[0]);
    if (!start) bad(line, "start_time is not a local time with its offset: \"" + f[0] + "\"");
    row.start_epoch = start->first;
    row.utc_offset_minutes = start->second;
    row.battle = whole<std::int64_t>(f[1], line, "battle");
    row.skipped = whole<int>(f[2], line, "skipped");
    row.loot = {whole<std::int64_t>(f[3], line, "gold"), whole<std::int64_t>(f[4], line, "elixir"),
                whole<std::int64_t>(f[5], line, "dark")};
    const auto [end, error] =
        std::from_chars(f[6].data(), f[6].data() + f[6].size(), row.deploy_seconds);
    // from_chars also reads "inf" and "nan" as numbers, hence the test for a finite value.
    if (f[6].empty() || error != std::errc{} || end != f[6].data() + f[6].size() ||
        !std::isfinite(row.deploy_seconds) || row.deploy_seconds < 0)
      bad(line, "deploy_seconds is not a number of seconds: \"" + f[6] + "\"");
    row.battle_seconds = whole<std::int64_t>(f[7], line, "battle_seconds");
    if (f[8] != "yes" && f[8] != "no") bad(line, "end_screens_found is neither yes nor no");
    row.end_screens_found = f[8] == "yes";
    row.walls_added = whole<int>(f[9], line, "walls_added");
    rows.push_back(std::move(row));
  }
  return rows;
}

std::vector<HistoryRow> read_battle_history(const std::filesystem::path& file) {
  // Binary mode hands the line ends over unchanged; csv_records deals with both kinds.
  std::ifstream in(file, std::ios::binary);
  if (!in) throw HistoryFormatError("no battle history to read: " + file.string());
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw HistoryFormatError("cannot read the battle history: " + file.string());
  return parse_battle_history(text);
}

// Rows are taken in the order given and never sorted: runs, gaps and the range of hours all rely
// on that being the order of the battles.
BattleReport make_battle_report(const std::vector<HistoryRow>& all,
                                const std::optional<std::string>& since) {
  BattleReport report;
  report.since = since;
  // Pointers into `all`, which spare a copy of the rows and stay valid for the length of this
  // call.
  std::vector<const HistoryRow*> rows;
  for (const HistoryRow& row : all)
    if (!since || row.start_text.substr(0, 10) >= *since) rows.push_back(&row);

  std::map<std::string, DayTotal> days;
  const HistoryRow* previous = nullptr;
  const HistoryRow* run_first = nullptr;
  for (const HistoryRow* row : rows) {
    // The first ten characters are the local date as written. The map keeps its keys sorted, so
    // the days come out in date order.
    DayTotal& day = days[row->start_text.substr(0, 10)];
    day.date = row->start_text.substr(0, 10);
    ++day.battles;
    add(day.loot, row->loot);
    ++report.battles;
    add(report.loot, row->loot);

    // Battle numbers start again at each run.
    if (!previous || row->battle <= previous->battle) {
      // Battle numbers 1, 2, 3, 1, 2 make two runs. An equal number also starts a new one, as when
      // two runs each end after battle 1.
      report.runs.push_back({});
      report.runs.back().first_start = row->start_text;
      run_first = row;
    }
    RunTotal& run = report.runs.back();
    run.last_start = row->start_text;
    // Set anew at each row, so the run's last battle decides. A first start at 1000 and a last one
    // at 1600 with 20.5 seconds of deploying and 100 of battle give 720.5. A clock set back cannot
    // make it negative.
    run.running_seconds =
        std::max(0.0, row->start_epoch + row->deploy_seconds +
                          static_cast<double>(row->battle_seconds) - run_first->start_epoch);
    ++run.battles;
    add(run.loot, row->loot);
    run.walls_added += row->walls_added;
    run.missed_end_screens += row->end_screens_found ? 0 : 1;

    // Measured across runs as well, so a pause between two runs counts. Of equal gaps the earliest
    // stays.
    if (previous && row->start_epoch - previous->start_epoch > report.longest_gap_seconds) {
      report.longest_gap_seconds = row->start_epoch - previous->start_epoch;
      report.gap_from = previous->start_text;
      report.gap_to = row->start_text;
    }
    previous = row;
  }
  for (auto& [date, day] : days) report.days.push_back(day);
  // Adding up the runs leaves the pauses between them out of the hourly rates.
  for (const RunTotal& run : report.runs) report.running_seconds += run.running_seconds;

  if (!rows.empty()) {
    // Numbers the local hours by each row's own offset. Epoch 9000 with an offset of 330 minutes
    // gives (9000 + 19800) / 3600 = hour 8.
    auto hour_of = [](const HistoryRow* r) {
      return static_cast<std::int64_t>(
          std::floor((r->start_epoch + r->utc_offset_minutes * 60.0) / 3600.0));
    };
    const std::int64_t first = hour_of(rows.front());
    // Keeps at least one hour in the list even if the last row's hour lies before the first's.
    const std::int64_t last = std::max(first, hour_of(rows.back()));
    // Hours without a battle get an entry of zeros, so the picture's time axis stays even.
    for (std::int64_t h = first; h <= last; ++h) {
      // `h` already counts local hours, hence the offset of 0.
      const platform::CivilTime t = platform::civil_time(static_cast<double>(h) * 3600.0, 0);
      report.hours.push_back({fmt::format("{:02}-{:02} {:02}", t.month, t.day, t.hour), 0, {}});
    }
    for (const HistoryRow* r : rows) {
      const std::int64_t h = hour_of(r) - first;
      // A row outside the range, possible after a clock change, is left out of the hours but stays
      // in the totals.
      if (h < 0 || h >= static_cast<std::int64_t>(report.hours.size())) continue;
      HourFigures& figures = report.hours[static_cast<std::size_t>(h)];
      ++figures.battles;
      add(figures.loot, r->loot);
    }
  }
  return report;
}

std::string report_text(const BattleReport& r) {
  std::string out = "📊 Savaş geçmişi";
  if (r.since) out += " (" + *r.since + " ve sonrası)";
  // Ends early, so the headings below never stand over empty lists.
  if (r.battles == 0) return out + ": kayıtlı savaş yok\n";
  out += "\n";
  out += fmt::format("Toplam: {} | {} çalışma\n", loot_text(r.battles, r.loot),
                     duration_text(r.running_seconds));
  if (r.running_seconds > 0) {
    const double hours = r.running_seconds / 3600.0;
    out += fmt::format("Saatte: {:.1f} savaş | {} altın | {} iksir | {} karanlık\n",
                       static_cast<double>(r.battles) / hours,
                       with_thousands(per_hour(r.loot.gold, hours)),
                       with_thousands(per_hour(r.loot.elixir, hours)),
                       with_thousands(per_hour(r.loot.dark, hours)));
  }
  // Stays 0 with a single battle, and the line is then left out.
  if (r.longest_gap_seconds > 0) {
    out += fmt::format("En uzun savaşsız süre: {} ({} → {})\n",
                       duration_text(r.longest_gap_seconds), r.gap_from, r.gap_to);
  }
  out += "\nGünler:\n";
  for (const DayTotal& day : r.days)
    out += fmt::format("  {}: {}\n", day.date, loot_text(day.battles, day.loot));
  out += "\nÇalışmalar:\n";
  for (std::size_t i = 0; i < r.runs.size(); ++i) {
    const RunTotal& run = r.runs[i];
    out += fmt::format("  {}) {} → {}, {}: {} | {} duvar", i + 1, run.first_start, run.last_start,
                       duration_text(run.running_seconds), loot_text(run.battles, run.loot),
                       run.walls_added);
    // Mentioned only for runs that have such battles, which keeps ordinary lines short.
    if (run.missed_end_screens > 0)
      out += fmt::format(" | {} savaşta bitiş ekranı eksik", run.missed_end_screens);
    out += "\n";
  }
  return out;
}

}  // namespace ravelin::run_control
