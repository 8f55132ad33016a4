/*
 * Pins the text that sizes and counts are shown as: kibibyte counts, byte counts in binary or
 * decimal units, and digits grouped in thousands. Each test runs a table of literal inputs with
 * the exact string expected, and streams the input on a mismatch so the failing row is known. The
 * rows sit at unit boundaries, at rounding edges and at both ends of int64_t.
 */
#include "discsplit/platform/figures.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace discsplit {
namespace {

constexpr int64_t Max = std::numeric_limits<int64_t>::max();
// Has no positive counterpart in int64_t, so a formatter that negates its input first would
// overflow on it.
constexpr int64_t Min = std::numeric_limits<int64_t>::min();

TEST(FormatSizeTest, KilobytesInBinaryUnitsWithAtMostTwoDecimals) {
  const struct {
    int64_t kb;
    std::string text;
  } cases[] = {
      {0, "0 B"},
      {2, "2 KiB"},
      {512, "512 KiB"},
      {1023, "1023 KiB"},
      {1024, "1 MiB"},
      {1536, "1.5 MiB"},
      {1034, "1.01 MiB"},
      {1029, "1 MiB"},     // 1.0049 rounds down to a whole number
      {2047, "2 MiB"},     // 1.999 rounds up into the next whole
      {1048575, "1 GiB"},  // 1023.999 MiB rounds up into the next unit
      {1048576 + 5, "1 GiB"},
      {4589843, "4.38 GiB"},  // one disc
      {int64_t{1} << 40, "1 PiB"},
      {Max, "8 ZiB"},  // largest unit, no overflow
      {-1536, "-1.5 MiB"},
      {Min, "-8 ZiB"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatSizeKB(c.kb), c.text) << c.kb;
}

// Rounding can change the unit: 999,996 / 1000 is 999.996, which becomes 1000.00 and so 1 MB,
// while 999,996 / 1024 is 976.558 and stays 976.56 KiB.
TEST(FormatSizeTest, BytesInTheUnitsAsked) {
  const struct {
    int64_t bytes;
    std::string binary;
    std::string decimal;
  } cases[] = {
      {0, "0 B", "0 B"},
      {1, "1 B", "1 B"},
      {999, "999 B", "999 B"},
      {1000, "1000 B", "1 kB"},
      {1023, "1023 B", "1.02 kB"},
      {1024, "1 KiB", "1.02 kB"},
      {2559, "2.5 KiB", "2.56 kB"},     // exact, not cut to whole KiB first
      {999'996, "976.56 KiB", "1 MB"},  // 999.996 kB rounds up into the next unit
      {4'700'000'000, "4.38 GiB", "4.7 GB"},
      {25'025'314'816, "23.31 GiB", "25.03 GB"},
      {int64_t{1} << 40, "1 TiB", "1.1 TB"},
      {Max, "8 EiB", "9.22 EB"},
      {-2048, "-2 KiB", "-2.05 kB"},
      {Min, "-8 EiB", "-9.22 EB"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatSize(c.bytes, SizeUnits::Binary), c.binary) << c.bytes;
    EXPECT_EQ(FormatSize(c.bytes, SizeUnits::Decimal), c.decimal) << c.bytes;
  }
}

TEST(GroupDigitsTest, ThreeDigitsAGroupFromTheRight) {
  const struct {
    int64_t value;
    std::string text;
  } cases[] = {
      {0, "0"},
      {999, "999"},
      {1000, "1,000"},
      {1234567, "1,234,567"},
      {-1234, "-1,234"},
      {Max, "9,223,372,036,854,775,807"},
      {Min, "-9,223,372,036,854,775,808"},
  };
  for (const auto& c : cases) EXPECT_EQ(GroupDigits(c.value, ","), c.text) << c.value;
  // The separator is a string, not a char: U+202F takes three bytes in UTF-8.
  EXPECT_EQ(GroupDigits(1234567, "\u202F"), "1\u202F234\u202F567");
}

}  // namespace
}  // namespace discsplit
