#include "discsplit/platform/figures.h"

#include <array>
#include <cmath>

namespace discsplit {
namespace {

struct Scale {
  uint64_t base;
  std::array<std::string_view, 8> units;
};

constexpr Scale BinaryScale{1024, {"B", "KiB", "MiB", "GiB", "TiB", "PiB", "EiB", "ZiB"}};
constexpr Scale DecimalScale{1000, {"B", "kB", "MB", "GB", "TB", "PB", "EB", "ZB"}};

// The magnitude as unsigned, so the most negative value has one too.
uint64_t Magnitude(int64_t value) {
  return value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
}

// `magnitude` counted in `scale.units[first]`.
std::string Scaled(bool negative, uint64_t magnitude, size_t first, const Scale& scale) {
  if (magnitude == 0) return "0 B";
  const size_t last = scale.units.size() - 1;
  size_t unit = first;
  uint64_t divisor = 1;
  while (unit < last && magnitude / scale.base >= divisor) {
    divisor *= scale.base;
    ++unit;
  }
  uint64_t whole = magnitude / divisor;
  const long double fraction =
      static_cast<long double>(magnitude % divisor) / static_cast<long double>(divisor);
  auto hundredths = static_cast<uint64_t>(std::llround(fraction * 100.0L));
  if (hundredths == 100) {
    ++whole;
    hundredths = 0;
  }
  if (whole == scale.base && unit < last) {
    whole = 1;
    ++unit;
  }
  std::string text = negative ? "-" : "";
  text += std::to_string(whole);
  if (hundredths != 0) {
    text += '.';
    text += static_cast<char>('0' + hundredths / 10);
    if (hundredths % 10 != 0) text += static_cast<char>('0' + hundredths % 10);
  }
  text += ' ';
  text += scale.units[unit];
  return text;
}

}  // namespace

std::string FormatSize(int64_t bytes, SizeUnits units) {
  return Scaled(bytes < 0, Magnitude(bytes), 0,
                units == SizeUnits::Binary ? BinaryScale : DecimalScale);
}

std::string FormatSizeKB(int64_t kb) { return Scaled(kb < 0, Magnitude(kb), 1, BinaryScale); }

std::string GroupDigits(int64_t value, std::string_view separator) {
  const std::string digits = std::to_string(Magnitude(value));
  std::string out = value < 0 ? "-" : "";
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += separator;
    out += digits[i];
  }
  return out;
}

}  // namespace discsplit
