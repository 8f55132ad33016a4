#pragma once
// Integer and text conversions with the rules the table's cells are read back with.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace discsplit {

// Message: "'<text>' is not a valid integer value".
class ConvertError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Optional leading blanks, optional sign, then decimal digits, or hexadecimal digits after
// "$", "x", "X", "0x" or "0X", up to the end of the text. Anything else, or a value out of
// the type's range, throws ConvertError.
[[nodiscard]] int32_t StrToInt(std::string_view text);
[[nodiscard]] int64_t StrToInt64(std::string_view text);

// Decimal, no leading zeros, no grouping.
[[nodiscard]] std::string IntToStr(int64_t value);

// printf's "%.<digits>d": decimal, zero-padded to at least `digits` digits ("%.4d" → 0001).
[[nodiscard]] std::string FormatMinDigits(int64_t value, int digits);

}  // namespace discsplit
