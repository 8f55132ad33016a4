#pragma once
// Sizes and counts as people read them: one formatter for sizes, in binary or decimal units,
// and one grouping of digits.

#include <cstdint>
#include <string>
#include <string_view>

namespace discsplit {

enum class SizeUnits {
  Binary,   // B, KiB, MiB, GiB, … : powers of 1024
  Decimal,  // B, kB, MB, GB, … : powers of 1000, as disc makers count
};

// A size with at most two decimals, the largest unit that keeps a whole part: "0 B", "512 B",
// "4.38 GiB", "4.7 GB". A value that rounds up to a whole next unit is shown in it ("1 MiB" for
// 1023.999 KiB).
[[nodiscard]] std::string FormatSize(int64_t bytes, SizeUnits units);
// The same for a size counted in KB (1024 bytes), in binary units; KB reach sizes that bytes in
// 64 bits cannot hold (up to 8 ZiB).
[[nodiscard]] std::string FormatSizeKB(int64_t kb);

// `value` in decimal with `separator` between groups of three digits: "1,234,567".
[[nodiscard]] std::string GroupDigits(int64_t value, std::string_view separator);

}  // namespace discsplit
