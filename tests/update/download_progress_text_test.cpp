// The progress window's text.
#include <gtest/gtest.h>

#include <cstdint>

#include "gui_adb/update/download_progress_text.h"

namespace ravelin::update {
namespace {

TEST(DownloadProgressText, GroupsDigitsTheTurkishWayAndNeverSaysDoneEarly) {
  EXPECT_EQ(download_progress_text(0, 0), "İndirilen: 0 / 0 bayt (%100)");
  // 99.9 is cut to 99, not rounded, so 100 does not appear while a byte is outstanding.
  EXPECT_EQ(download_progress_text(999, 1000), "İndirilen: 999 / 1.000 bayt (%99)");
  EXPECT_EQ(download_progress_text(1'234'567, 2'000'000),
            "İndirilen: 1.234.567 / 2.000.000 bayt (%61)");
  // Multiplying this count by 100 would overflow 64 bits.
  EXPECT_EQ(download_percent(UINT64_MAX - 1, UINT64_MAX), 99);
  // UINT64_MAX is odd, so its integer half lies just under 50 percent.
  EXPECT_EQ(download_percent(UINT64_MAX / 2, UINT64_MAX), 49);
  // More received than announced stays at 100.
  EXPECT_EQ(download_percent(5, 3), 100);
}

}  // namespace
}  // namespace ravelin::update
