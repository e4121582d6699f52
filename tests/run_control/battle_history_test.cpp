/*
 * Checks the CSV log of battles: how a field is quoted, how rows are laid out, and what happens
 * when the file cannot be written. record() builds a row from a battle number, a UTC conversion
 * turns its start time into text, and the tests compare whole files byte for byte, so a change of
 * column, rounding or line end shows up here.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui_adb/run_control/battle_history.h"
#include "platform/local_time.h"
#include "tests/support/log_recorder.h"
#include "tests/support/temp_folder.h"

namespace ravelin::run_control {
namespace {

using testing::LogRecorder;
using testing::read_file;
using testing::TempFolder;
using testing::write_file;

const std::string HEADER = std::string(BATTLES_HEADER) + "\r\n";

platform::CivilTime utc(double wall) { return platform::civil_time(wall, 0); }

// Battle n starts n minutes after 2027-01-15 08:00:00 UTC, so record(1) is written as 08:01:00.
// The other values stay fixed except end_screens_found, which is true for odd numbers so that both
// yes and no get written.
BattleRecord record(std::int64_t number) {
  BattleRecord r;
  r.start_wall = 1'800'000'000.0 + static_cast<double>(number) * 60;
  r.number = number;
  r.skipped = 4;
  r.loot = {1'234'567, 89, 0};
  // 12.25 lies exactly between two one-decimal values and is expected in the file as 12.2, not
  // 12.3.
  r.deploy_seconds = 12.25;
  r.battle_seconds = 90;
  r.end_screens_found = number % 2 == 1;
  r.walls_added = 7;
  return r;
}

TEST(CsvFieldTest, QuotesOnlyWhatNeedsQuoting) {
  const std::pair<std::string, std::string> cases[] = {
      {"2027-01-15T08:00:00+00:00", "2027-01-15T08:00:00+00:00"},
      {"", ""},
      {"a,b", "\"a,b\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"two\r\nlines", "\"two\r\nlines\""},
      {"şifacı", "şifacı"},
  };
  for (const auto& [text, field] : cases) EXPECT_EQ(csv_field(text), field) << text;
}

TEST(BattleHistoryTest, TheHeaderComesOnceAtTheTopOfTheFile) {
  TempFolder temp;
  const auto file = temp / "logs" / "battles.csv";
  {
    // The logs folder is not created by this test; the history has to make it.
    BattleHistory history(file, utc);
    history.append(record(1), {});
  }
  // A later run appends to the same file, and an empty one gets its header.
  BattleHistory later(file, utc);
  later.append(record(2), {});
  EXPECT_EQ(read_file(file), HEADER +
                                 "2027-01-15T08:01:00+00:00,1,4,1234567,89,0,12.2,90,yes,7\r\n"
                                 "2027-01-15T08:02:00+00:00,2,4,1234567,89,0,12.2,90,no,7\r\n");
  write_file(temp / "empty.csv", "");
  BattleHistory empty(temp / "empty.csv", utc);
  empty.append(record(3), {});
  EXPECT_EQ(read_file(temp / "empty.csv"),
            HEADER + "2027-01-15T08:03:00+00:00,3,4,1234567,89,0,12.2,90,yes,7\r\n");
}

TEST(BattleHistoryTest, AFailedWriteIsOneWarningAndTheNextRowsStillTry) {
  TempFolder temp;
  // A regular file stands where the folder should be, so each of the three appends fails.
  write_file(temp / "file", "x");
  BattleHistory history(temp / "file" / "battles.csv", utc);
  LogRecorder log;
  for (int n = 1; n <= 3; ++n) history.append(record(n), log.callback());
  ASSERT_EQ(log.lines().size(), 1U);
  EXPECT_TRUE(log.lines()[0].starts_with("⚠️ Savaş geçmişi yazılamadı: "))
      << log.lines()[0];

  // The callback handed to the engine writes through the same history.
  TempFolder other;
  auto shared = std::make_shared<BattleHistory>(other / "battles.csv", utc);
  battle_callback(shared, log.callback())(record(5));
  EXPECT_EQ(read_file(other / "battles.csv"),
            HEADER + "2027-01-15T08:05:00+00:00,5,4,1234567,89,0,12.2,90,yes,7\r\n");
}

}  // namespace
}  // namespace ravelin::run_control
