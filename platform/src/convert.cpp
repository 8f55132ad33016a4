#include "discsplit/platform/convert.h"

#include <charconv>
#include <limits>
#include <system_error>

namespace discsplit {
namespace {

[[noreturn]] void ThrowNotInteger(std::string_view text) {
  std::string message;
  message.reserve(text.size() + 32);
  message += '\'';
  message += text;
  message += "' is not a valid integer value";
  throw ConvertError(message);
}

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Parses into the magnitude first, so the most negative value of the type, whose magnitude is
// one more than the largest positive value, still fits.
template <typename Int>
Int ParseInteger(std::string_view text) {
  using Magnitude = std::make_unsigned_t<Int>;
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;

  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }

  unsigned base = 10;
  if (i < text.size() && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
    base = 16;
    ++i;
  } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }

  if (i == text.size()) ThrowNotInteger(text);  // nothing, or a sign or prefix alone

  const Magnitude limit = negative
                              ? static_cast<Magnitude>(std::numeric_limits<Int>::max()) + 1U
                              : static_cast<Magnitude>(std::numeric_limits<Int>::max());
  Magnitude value = 0;
  for (; i < text.size(); ++i) {
    const int digit = base == 16 ? HexDigitValue(text[i])
                                 : (text[i] >= '0' && text[i] <= '9' ? text[i] - '0' : -1);
    if (digit < 0) ThrowNotInteger(text);
    const auto d = static_cast<Magnitude>(digit);
    if (value > (limit - d) / base) ThrowNotInteger(text);
    value = static_cast<Magnitude>(value * base + d);
  }

  if (!negative) return static_cast<Int>(value);
  if (value == limit) return std::numeric_limits<Int>::min();
  return static_cast<Int>(-static_cast<Int>(value));
}

}  // namespace

int32_t StrToInt(std::string_view text) { return ParseInteger<int32_t>(text); }

int64_t StrToInt64(std::string_view text) { return ParseInteger<int64_t>(text); }

std::string IntToStr(int64_t value) {
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

std::string FormatMinDigits(int64_t value, int digits) {
  // The digits of the magnitude, so a negative value pads after its sign as printf does.
  const uint64_t magnitude =
      value < 0 ? 0U - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, magnitude);
  const auto length = static_cast<size_t>(result.ptr - buffer);
  const size_t wanted = digits > 0 ? static_cast<size_t>(digits) : 0;

  std::string text;
  text.reserve((wanted > length ? wanted : length) + 1);
  if (value < 0) text += '-';
  if (wanted > length) text.append(wanted - length, '0');
  // printf prints no digit at all for a zero with a precision of 0.
  if (!(value == 0 && digits == 0)) text.append(buffer, length);
  return text;
}

}  // namespace discsplit
