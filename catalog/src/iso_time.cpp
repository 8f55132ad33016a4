/*
 * Converts between seconds since 1970-01-01 UTC and text such as 1970-01-01T00:00:00Z. IsoTime
 * splits the count into a day number and the seconds within that day, then pads out the civil date
 * and the time. ParseIsoTime measures the layout from the end of the text, because the year may
 * vary in length, and puts the fields together again through the inverse day calculation.
 */
#include <string>

#include "catalog_internal.h"
#include "discsplit/catalog/catalog.h"

namespace discsplit {
namespace {

// Days since 1970-01-01 of a proleptic Gregorian date, and back (H. Hinnant's algorithms).
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
  // The year is taken to start in March, which puts the leap day last. For 1970-01-01: y = 1969,
  // era = 4, yoe = 369, doy = 306, doe = 135080, and 4 * 146097 + 135080 - 719468 = 0.
  y -= m <= 2;
  // Integer division rounds towards zero, so negative years are shifted first: y = -1 gives era -1
  // and yoe 399, never a negative yoe.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, int64_t& y, int64_t& m, int64_t& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y = yoe + era * 400 + (m <= 2);
}

// Width is a minimum: a year of five digits is written in full.
void AppendPadded(std::string& out, int64_t value, int width) {
  const std::string digits = std::to_string(value);
  if (static_cast<int>(digits.size()) < width)
    out.append(static_cast<size_t>(width) - digits.size(), '0');
  out += digits;
}

}  // namespace

std::string IsoTime(int64_t seconds) {
  constexpr int64_t Day = 86400;
  int64_t days = seconds / Day;
  int64_t rest = seconds % Day;
  // Before 1970 the remainder is negative: -1 becomes day -1 with rest 86399, that is
  // 1969-12-31T23:59:59Z.
  if (rest < 0) {
    rest += Day;
    --days;
  }
  int64_t year = 0, month = 0, day = 0;
  CivilFromDays(days, year, month, day);
  std::string out;
  if (year < 0) out += '-';
  AppendPadded(out, year < 0 ? -year : year, 4);
  out += '-';
  AppendPadded(out, month, 2);
  out += '-';
  AppendPadded(out, day, 2);
  out += 'T';
  AppendPadded(out, rest / 3600, 2);
  out += ':';
  AppendPadded(out, rest / 60 % 60, 2);
  out += ':';
  AppendPadded(out, rest % 60, 2);
  out += 'Z';
  return out;
}

std::optional<int64_t> ParseIsoTime(std::string_view text) {
  bool negative = false;
  if (!text.empty() && text.front() == '-') {
    negative = true;
    text.remove_prefix(1);
  }
  // YYYY-MM-DDTHH:MM:SSZ, the year maybe longer.
  if (text.size() < 20) return std::nullopt;
  // The part after the year, "-MM-DDTHH:MM:SSZ", is 16 characters long, so the fixed positions in
  // tail hold for any year length.
  const size_t yearLength = text.size() - 16;
  const std::string_view tail = text.substr(yearLength);
  if (tail[0] != '-' || tail[3] != '-' || tail[6] != 'T' || tail[9] != ':' || tail[12] != ':' ||
      tail[15] != 'Z') {
    return std::nullopt;
  }
  // Digit by digit: a catalogue holds a million times, and at most 12 digits fit any int64_t.
  const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  if (yearLength > 12) return std::nullopt;
  int64_t year = 0;
  for (const char c : text.substr(0, yearLength)) {
    if (!isDigit(c)) return std::nullopt;
    year = year * 10 + (c - '0');
  }
  bool valid = true;
  // A bad digit only clears valid; the number returned means nothing until valid has been checked.
  const auto two = [&](size_t at) -> int64_t {
    valid = valid && isDigit(tail[at]) && isDigit(tail[at + 1]);
    return (tail[at] - '0') * 10 + (tail[at + 1] - '0');
  };
  const int64_t month = two(1), day = two(4), hour = two(7), minute = two(10), second = two(13);
  if (!valid) return std::nullopt;
  if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 59) {
    return std::nullopt;
  }
  if (negative) year = -year;
  return DaysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
}

}  // namespace discsplit
