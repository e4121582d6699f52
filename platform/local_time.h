#pragma once
// Calendar time for what people read: log stamps, file names by day, the battle history.
#include <string>

namespace ravelin::platform {

struct CivilTime {
  int year = 1970;
  int month = 1;  // 1..12
  int day = 1;    // 1..31
  int hour = 0;
  int minute = 0;
  int second = 0;
  int utc_offset_minutes = 0;  // east of Greenwich positive
};

// `wall` (seconds since the Unix epoch) as seen at a fixed offset from UTC.
CivilTime civil_time(double wall, int utc_offset_minutes);

// `wall` in the computer's own time zone, summer time included.
CivilTime local_time(double wall);

// "YYYY-MM-DD".
std::string iso_date(const CivilTime& t);
// "HH:MM:SS".
std::string clock_text(const CivilTime& t);
// "YYYY-MM-DDTHH:MM:SS+HH:MM".
std::string iso_date_time(const CivilTime& t);

// Days since 1970-01-01 of a calendar date (proleptic Gregorian).
long days_from_civil(int year, int month, int day);

}  // namespace ravelin::platform
