#include "discsplit/platform/text_out.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <utility>

#include "discsplit/platform/utf8.h"

namespace discsplit {
namespace {

constexpr std::string_view HexDigits = "0123456789ABCDEF";

void AppendHexByte(std::string& out, unsigned char byte) {
  out += "\\x";
  out += HexDigits[byte >> 4];
  out += HexDigits[byte & 0xF];
}

// Escapes of a single byte shared by both forms; false when the byte needs none of them.
bool AppendByteEscape(std::string& out, unsigned char byte) {
  switch (byte) {
    case '\\':
      out += "\\\\";
      return true;
    case '\t':
      out += "\\t";
      return true;
    case '\n':
      out += "\\n";
      return true;
    default:
      break;
  }
  if (byte < 0x20 || byte == 0x7F) {
    AppendHexByte(out, byte);
    return true;
  }
  return false;
}

// Characters a terminal may act on rather than show: the C1 controls, the line and paragraph
// separators, and the bidirectional overrides that can reorder the rest of a row.
bool IsControlCharacter(char32_t c) {
  return (c >= 0x80 && c <= 0x9F) || c == 0x2028 || c == 0x2029 || (c >= 0x202A && c <= 0x202E) ||
         (c >= 0x2066 && c <= 0x2069);
}

using Range = std::pair<char32_t, char32_t>;

// East Asian Wide and Fullwidth characters.
constexpr std::array WideRanges{
    Range{0x1100, 0x115F},   Range{0x231A, 0x231B},   Range{0x2329, 0x232A},
    Range{0x23E9, 0x23EC},   Range{0x23F0, 0x23F0},   Range{0x23F3, 0x23F3},
    Range{0x25FD, 0x25FE},   Range{0x2614, 0x2615},   Range{0x2648, 0x2653},
    Range{0x267F, 0x267F},   Range{0x2693, 0x2693},   Range{0x26A1, 0x26A1},
    Range{0x26AA, 0x26AB},   Range{0x26BD, 0x26BE},   Range{0x26C4, 0x26C5},
    Range{0x26CE, 0x26CE},   Range{0x26D4, 0x26D4},   Range{0x26EA, 0x26EA},
    Range{0x26F2, 0x26F3},   Range{0x26F5, 0x26F5},   Range{0x26FA, 0x26FA},
    Range{0x26FD, 0x26FD},   Range{0x2705, 0x2705},   Range{0x270A, 0x270B},
    Range{0x2728, 0x2728},   Range{0x274C, 0x274C},   Range{0x274E, 0x274E},
    Range{0x2753, 0x2755},   Range{0x2757, 0x2757},   Range{0x2795, 0x2797},
    Range{0x27B0, 0x27B0},   Range{0x27BF, 0x27BF},   Range{0x2B1B, 0x2B1C},
    Range{0x2B50, 0x2B50},   Range{0x2B55, 0x2B55},   Range{0x2E80, 0x303E},
    Range{0x3041, 0x33FF},   Range{0x3400, 0x4DBF},   Range{0x4E00, 0x9FFF},
    Range{0xA000, 0xA4CF},   Range{0xA960, 0xA97F},   Range{0xAC00, 0xD7A3},
    Range{0xF900, 0xFAFF},   Range{0xFE10, 0xFE19},   Range{0xFE30, 0xFE6F},
    Range{0xFF00, 0xFF60},   Range{0xFFE0, 0xFFE6},   Range{0x16FE0, 0x16FE4},
    Range{0x17000, 0x18CFF}, Range{0x1B000, 0x1B2FF}, Range{0x1F004, 0x1F004},
    Range{0x1F0CF, 0x1F0CF}, Range{0x1F18E, 0x1F18E}, Range{0x1F191, 0x1F19A},
    Range{0x1F200, 0x1F251}, Range{0x1F300, 0x1F64F}, Range{0x1F680, 0x1F6FF},
    Range{0x1F7E0, 0x1F7EB}, Range{0x1F90C, 0x1F9FF}, Range{0x1FA70, 0x1FAFF},
    Range{0x20000, 0x2FFFD}, Range{0x30000, 0x3FFFD},
};

// Combining marks, zero-width spaces and joiners, variation selectors.
constexpr std::array ZeroWidthRanges{
    Range{0x0300, 0x036F}, Range{0x0483, 0x0489},   Range{0x0591, 0x05BD}, Range{0x0610, 0x061A},
    Range{0x064B, 0x065F}, Range{0x1AB0, 0x1AFF},   Range{0x1DC0, 0x1DFF}, Range{0x200B, 0x200F},
    Range{0x2060, 0x2064}, Range{0x20D0, 0x20FF},   Range{0xFE00, 0xFE0F}, Range{0xFE20, 0xFE2F},
    Range{0xFEFF, 0xFEFF}, Range{0xE0100, 0xE01EF},
};

template <size_t N>
bool InRanges(const std::array<Range, N>& ranges, char32_t c) {
  const auto it = std::upper_bound(ranges.begin(), ranges.end(), c,
                                   [](char32_t value, const Range& r) { return value < r.first; });
  return it != ranges.begin() && c <= std::prev(it)->second;
}

int CharacterWidth(char32_t c) {
  if (InRanges(ZeroWidthRanges, c)) return 0;
  if (InRanges(WideRanges, c)) return 2;
  return 1;
}

}  // namespace

void AppendTsvEscaped(std::string& out, std::string_view name) {
  for (const char ch : name) {
    if (!AppendByteEscape(out, static_cast<unsigned char>(ch))) out += ch;
  }
}

bool UnescapeTsv(std::string_view text, std::string& out) {
  out.clear();
  // Runs without an escape in one piece: a catalogue has a million paths, few of them escaped.
  for (size_t i = 0;; ++i) {
    const size_t escape = text.find('\\', i);
    out.append(text.substr(i, escape - i));  // npos - i: to the end
    if (escape == std::string_view::npos) return true;
    i = escape;
    if (++i == text.size()) return false;
    switch (text[i]) {
      case '\\': out += '\\'; break;
      case 't': out += '\t'; break;
      case 'n': out += '\n'; break;
      case 'x': {
        unsigned byte = 0;
        if (text.size() - i < 3) return false;
        const auto [end, error] = std::from_chars(text.data() + i + 1, text.data() + i + 3, byte, 16);
        if (error != std::errc() || end != text.data() + i + 3) return false;
        out += static_cast<char>(byte);
        i += 2;
        break;
      }
      default: return false;
    }
  }
}

void AppendShownEscaped(std::string& out, std::string_view name) {
  size_t at = 0;
  while (at < name.size()) {
    const auto byte = static_cast<unsigned char>(name[at]);
    if (AppendByteEscape(out, byte)) {
      ++at;
      continue;
    }
    char32_t codePoint = 0;
    const size_t length = DecodeUtf8(name, at, codePoint);
    if (length == 0) {
      AppendHexByte(out, byte);
      ++at;
    } else if (IsControlCharacter(codePoint)) {
      for (size_t i = 0; i < length; ++i)
        AppendHexByte(out, static_cast<unsigned char>(name[at + i]));
      at += length;
    } else {
      out.append(name.substr(at, length));
      at += length;
    }
  }
}

void AppendVisible(std::string& out, std::string_view text) {
  size_t at = 0;
  while (at < text.size()) {
    const auto byte = static_cast<unsigned char>(text[at]);
    char32_t codePoint = 0;
    const size_t length = DecodeUtf8(text, at, codePoint);
    if (byte == '\t' || byte == '\n') {
      out += byte == '\t' ? "\\t" : "\\n";
      ++at;
    } else if (length == 0 || byte < 0x20 || byte == 0x7F || IsControlCharacter(codePoint)) {
      for (size_t i = 0; i < std::max<size_t>(length, 1); ++i) {
        AppendHexByte(out, static_cast<unsigned char>(text[at + i]));
      }
      at += std::max<size_t>(length, 1);
    } else {
      out.append(text.substr(at, length));
      at += length;
    }
  }
}

std::string ShownName(std::string_view name) {
  std::string shown;
  shown.reserve(name.size());
  AppendShownEscaped(shown, name);
  return shown;
}

int64_t DisplayWidth(std::string_view text) {
  int64_t width = 0;
  size_t at = 0;
  while (at < text.size()) {
    char32_t codePoint = 0;
    const size_t length = DecodeUtf8(text, at, codePoint);
    if (length == 0) {
      ++width;
      ++at;
    } else {
      width += CharacterWidth(codePoint);
      at += length;
    }
  }
  return width;
}

}  // namespace discsplit
