/*
 * Checks the path from battle history text to a report: parse_battle_history turns CSV into rows
 * or throws HistoryFormatError, make_battle_report groups the rows into days, hours and runs,
 * optionally from a given date on, and report_text writes the result in Turkish. One fixture of
 * five battles feeds the report tests, so a change to its rows changes expected figures in several
 * places.
 */
#include <gtest/gtest.h>

#include <string>

#include "gui_adb/run_control/battle_report.h"

namespace ravelin::run_control {
namespace {

// Two runs: one over midnight with a missed end screen and a wall upgrade, one after a gap.
const std::string FIXTURE =
    "start_time,battle,skipped,gold,elixir,dark,deploy_seconds,battle_seconds,end_screens_found,"
    "walls_added\r\n"
    "2027-01-15T23:10:00+03:00,1,2,600000,200000,3000,12.5,60,yes,0\r\n"
    "2027-01-15T23:25:30+03:00,2,0,450000,350000,1200,10.0,90,no,6\r\n"
    "2027-01-16T00:05:00+03:00,3,5,800000,100000,0,11.2,75,yes,0\r\n"
    "2027-01-16T03:40:00+03:00,1,1,300000,300000,2500,9.8,45,yes,0\r\n"
    "2027-01-16T03:52:10+03:00,2,0,520000,90000,700,13.1,80,yes,4\r\n";

// A run lasts from its first start to its last start plus that battle's deploy and battle seconds:
// 23:10:00 to 00:05:00 is 55 min, and 11.2 + 75 s more gives 56 min 26 s. The two runs add up to
// about 4209 s, so 5 battles make 4.3 an hour. The longest pause is measured from start to start.
TEST(BattleReportTest, TheFixturesReportInFull) {
  EXPECT_EQ(
      report_text(make_battle_report(parse_battle_history(FIXTURE))),
      "📊 Savaş geçmişi\n"
      "Toplam: 5 savaş | 2,670,000 altın | 1,040,000 iksir | 7,400 karanlık | 1 sa 10 dk çalışma\n"
      "Saatte: 4.3 savaş | 2,283,515 altın | 889,459 iksir | 6,329 karanlık\n"
      "En uzun savaşsız süre: 3 sa 35 dk (2027-01-16T00:05:00+03:00 → 2027-01-16T03:40:00+03:00)\n"
      "\n"
      "Günler:\n"
      "  2027-01-15: 2 savaş | 1,050,000 altın | 550,000 iksir | 4,200 karanlık\n"
      "  2027-01-16: 3 savaş | 1,620,000 altın | 490,000 iksir | 3,200 karanlık\n"
      "\n"
      "Çalışmalar:\n"
      "  1) 2027-01-15T23:10:00+03:00 → 2027-01-16T00:05:00+03:00, 56 dk 26 sn: 3 savaş | "
      "1,850,000 altın | 650,000 iksir | 4,200 karanlık | 6 duvar | 1 savaşta bitiş ekranı eksik\n"
      "  2) 2027-01-16T03:40:00+03:00 → 2027-01-16T03:52:10+03:00, 13 dk 43 sn: 2 savaş | "
      "820,000 altın | 390,000 iksir | 3,200 karanlık | 4 duvar\n");
}

// The date drops the two battles of the 15th and leaves three. Hour 03 adds both battles of the
// second run: 300,000 + 520,000 gold.
TEST(BattleReportTest, SinceKeepsTheLaterDaysAndTheHoursCoverThePeriod) {
  const BattleReport report = make_battle_report(parse_battle_history(FIXTURE), "2027-01-16");
  EXPECT_EQ(report.battles, 3);
  ASSERT_EQ(report.days.size(), 1U);
  EXPECT_EQ(report.days[0].date, "2027-01-16");
  ASSERT_EQ(report.hours.size(), 4U);  // 00 to 03, the empty hours included
  EXPECT_EQ(report.hours[0].label, "01-16 00");
  EXPECT_EQ(report.hours[0].battles, 1);
  EXPECT_EQ(report.hours[1].battles + report.hours[2].battles, 0);
  EXPECT_EQ(report.hours[3].label, "01-16 03");
  EXPECT_EQ(report.hours[3].loot.gold, 820000);

  EXPECT_EQ(report_text(make_battle_report(parse_battle_history(FIXTURE), "2027-02-01")),
            "📊 Savaş geçmişi (2027-02-01 ve sonrası): kayıtlı savaş yok\n");
}

TEST(BattleReportTest, AHistoryThatCannotBeReadNamesItsLine) {
  const std::string header = FIXTURE.substr(0, FIXTURE.find("\r\n") + 2);
  // The expected text names the line and, for a bad value, the column. February 30 is refused
  // although its shape is right.
  const std::pair<std::string, std::string> cases[] = {
      {"date,gold\r\n", "line 1: not the battle history's header"},
      {header + "2027-01-15T23:10:00+03:00,1,2,600000\r\n", "line 2: 4 fields instead of 10"},
      {header + "2027-01-15 23:10:00,1,2,6,2,3,1.0,60,yes,0\r\n", "line 2: start_time"},
      {header + "2027-02-30T23:10:00+03:00,1,2,6,2,3,1.0,60,yes,0\r\n", "line 2: start_time"},
      {header + "2027-01-15T23:10:00+03:00,1,2,-6,2,3,1.0,60,yes,0\r\n", "line 2: gold"},
      {header + "2027-01-15T23:10:00+03:00,1,2,6,2,3,x,60,yes,0\r\n", "line 2: deploy_seconds"},
      {header + "2027-01-15T23:10:00+03:00,1,2,6,2,3,1.0,60,evet,0\r\n", "line 2: end_screens"},
      {header + "\"2027-01-15T23:10:00+03:00,1,2\r\n", "line 2: a quoted field is not closed"},
  };
  for (const auto& [text, reason] : cases) {
    try {
      parse_battle_history(text);
      // ADD_FAILURE does not throw, so the loop goes on to the next case. An exception of another
      // type is not caught here and fails the test.
      ADD_FAILURE() << "read without an error: " << text;
    } catch (const HistoryFormatError& e) {
      EXPECT_NE(std::string(e.what()).find(reason), std::string::npos) << e.what();
    }
  }
  // Quoted fields, line feeds alone and a missing last line end are all RFC 4180 enough.
  const auto rows =
      parse_battle_history(header +
                           "\"2027-01-15T23:10:00+03:00\",1,0,5,6,7,\"1.5\",60,yes,0\n"
                           "2027-01-15T23:20:00+03:00,2,0,5,6,7,1.5,60,yes,0");
  ASSERT_EQ(rows.size(), 2U);
  EXPECT_EQ(rows[1].start_epoch - rows[0].start_epoch, 600.0);
  // Text with no content at all gives no rows instead of a header error.
  EXPECT_TRUE(parse_battle_history("").empty());
}

TEST(BattleReportTest, DatesAreRealDays) {
  // 2024 is a leap year and 2027 is not, so February 29 passes for one and fails for the other.
  for (const char* good : {"2027-01-16", "2024-02-29"}) EXPECT_TRUE(is_iso_date(good)) << good;
  for (const char* bad : {"2027-1-16", "2027-02-29", "2027-13-01", "2027-01-00", "16.01.2027", ""})
    EXPECT_FALSE(is_iso_date(bad)) << bad;
}

}  // namespace
}  // namespace ravelin::run_control
