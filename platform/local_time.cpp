/*
 * Converts seconds since the epoch to calendar fields and formats those fields as text.
 * local_time() asks the C library for the zone's offset at that moment and passes it to
 * civil_time(), which shifts the seconds and then does plain UTC arithmetic. The offset travels
 * along in CivilTime, so iso_date_time() can print it without another look at the zone.
 */
#include "platform/local_time.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace ravelin::platform {

namespace {

std::string two(int v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d", v);
  return buf;
}

// Offset of local time from UTC at `when`, in minutes.
int local_offset_minutes(std::time_t when) {
  std::tm local{};
  std::tm utc{};
#ifdef _WIN32
  // localtime_s takes the result first, the reverse of localtime_r. A time that cannot be
  // converted is given offset 0.
  if (localtime_s(&local, &when) != 0 || gmtime_s(&utc, &when) != 0) return 0;
#else
  if (localtime_r(&when, &local) == nullptr || gmtime_r(&when, &utc) == nullptr) return 0;
#endif
  // Both broken-down times read as if they were UTC: their difference is the offset.
  const long local_days = days_from_civil(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
  const long utc_days = days_from_civil(utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday);
  const long local_s = local_days * 86400L + local.tm_hour * 3600L + local.tm_min * 60L;
  const long utc_s = utc_days * 86400L + utc.tm_hour * 3600L + utc.tm_min * 60L;
  // At 01:30 on the 2nd locally and 23:30 on the 1st in UTC, the days differ by one: 86400 + 5400
  // - 84600 = 7200 s, so 120 minutes. Without the day count it would come out as -1320.
  return static_cast<int>((local_s - utc_s) / 60);
}

}  // namespace

long days_from_civil(int year, int month, int day) {
  using namespace std::chrono;
  const sys_days d = std::chrono::year{year} / std::chrono::month{static_cast<unsigned>(month)} /
                     std::chrono::day{static_cast<unsigned>(day)};
  return static_cast<long>(d.time_since_epoch().count());
}

CivilTime civil_time(double wall, int utc_offset_minutes) {
  using namespace std::chrono;
  // Rounding down, not toward zero, keeps times before 1970 right: at offset 0, -0.5 becomes -1,
  // which is 23:59:59 on 1969-12-31.
  const auto seconds = static_cast<long long>(std::floor(wall)) + utc_offset_minutes * 60LL;
  const sys_seconds at{std::chrono::seconds{seconds}};
  const sys_days day = floor<days>(at);
  const year_month_day ymd{day};
  const hh_mm_ss<std::chrono::seconds> hms{at - day};
  CivilTime t;
  t.year = static_cast<int>(ymd.year());
  t.month = static_cast<int>(static_cast<unsigned>(ymd.month()));
  t.day = static_cast<int>(static_cast<unsigned>(ymd.day()));
  t.hour = static_cast<int>(hms.hours().count());
  t.minute = static_cast<int>(hms.minutes().count());
  t.second = static_cast<int>(hms.seconds().count());
  t.utc_offset_minutes = utc_offset_minutes;
  return t;
}

CivilTime local_time(double wall) {
  const auto when = static_cast<std::time_t>(std::floor(wall));
  return civil_time(wall, local_offset_minutes(when));
}

std::string iso_date(const CivilTime& t) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", t.year, t.month, t.day);
  return buf;
}

std::string clock_text(const CivilTime& t) {
  return two(t.hour) + ":" + two(t.minute) + ":" + two(t.second);
}

std::string iso_date_time(const CivilTime& t) {
  // The sign is printed apart, so hours and minutes come from the absolute value: -210 gives
  // "-03:30".
  const int offset = t.utc_offset_minutes < 0 ? -t.utc_offset_minutes : t.utc_offset_minutes;
  return iso_date(t) + "T" + clock_text(t) + (t.utc_offset_minutes < 0 ? "-" : "+") +
         two(offset / 60) + ":" + two(offset % 60);
}

}  // namespace ravelin::platform
