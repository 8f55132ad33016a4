// iconv and fnmatch as libisofs gets them on Windows, case by case against glibc's own.

#include <fnmatch.h>
#include <gtest/gtest.h>
#include <iconv.h>

#include <cerrno>
#include <string>
#include <vector>

#include "../include/discsplit_fnmatch.h"
#include "../include/discsplit_iconv.h"

namespace {

struct Converted {
  bool opened = false;
  std::string out;
  size_t result = 0;
  int error = 0;
  size_t inputLeft = 0;
  bool operator==(const Converted&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Converted& c) {
  os << (c.opened ? "opened" : "not opened") << ", result " << static_cast<long long>(c.result)
     << ", errno " << c.error << ", input left " << c.inputLeft << ", out";
  for (const char byte : c.out) os << ' ' << std::hex << (static_cast<unsigned>(byte) & 0xFFu) << std::dec;
  return os;
}

// One call of an iconv (glibc's or ours) over the whole input, into `room` bytes.
template <class Descriptor, class Open, class Convert, class Close>
Converted ConvertWith(Open open, Convert convert, Close close, const char* to, const char* from,
              const std::string& input, size_t room) {
  Converted c;
  errno = 0;
  const Descriptor cd = open(to, from);
  if (cd == reinterpret_cast<Descriptor>(-1)) {
    c.error = errno;
    return c;
  }
  c.opened = true;
  std::string in = input;
  std::vector<char> out(room + 1);
  char* inAt = in.data();
  char* outAt = out.data();
  size_t inLeft = in.size();
  size_t outLeft = room;
  errno = 0;
  c.result = convert(cd, &inAt, &inLeft, &outAt, &outLeft);
  c.error = c.result == static_cast<size_t>(-1) ? errno : 0;
  c.inputLeft = inLeft;
  c.out.assign(out.data(), outAt);
  close(cd);
  return c;
}

struct IconvCase {
  const char* to;
  const char* from;
  std::string input;
  size_t room;
};

TEST(Iconv, ConvertsAsGlibcDoes) {
  const std::string ucs2Chinese("\x65\x70\x63\x6e\x4e\x57", 6);  // 数据乗 in UCS-2BE
  const std::vector<IconvCase> cases = {
      {"UCS-2BE", "UTF-8", "中文 文件.txt", 64},              // Joliet names
      {"UTF-16BE", "UTF-8", "\xF0\x9F\x98\x80x", 64},         // beyond the BMP: surrogates
      {"UCS-2BE", "UTF-8", "a\xF0\x9F\x98\x80", 64},          // no place in UCS-2
      {"ASCII", "UTF-8", "caf\xC3\xA9", 64},                  // no place in ASCII
      {"UTF-8", "UCS-2BE", ucs2Chinese, 64},                  // Joliet names read back
      {"UTF-8", "UTF-16LE", std::string("a\0\x00\xD8z\0", 6), 64},  // a lone surrogate
      {"UTF-8", "UTF-16BE", std::string("\xD8\x3D\xDE", 3), 64},    // cut off in a pair
      {"UTF-8", "UTF-16BE", std::string("\x00", 1), 64},            // half a unit
      {"WCHAR_T", "UTF-8", "\xC3\x9Cn\xC3\xAF" "c\xC3\xB6\x64\xC3\xA9 \xE4\xB8\xAD", 64},
      {"UTF-8", "WCHAR_T", std::string("\x2D\x4E\0\0\x41\0\0\0", 8), 64},
      {"UCS-2BE", "UTF-8", "\xC0\xAF", 64},                   // overlong
      {"UCS-2BE", "UTF-8", "\xED\xA0\x80", 64},               // a surrogate in UTF-8
      {"UCS-2BE", "UTF-8", "ok\xE4\xB8", 64},                 // cut off
      {"UCS-2BE", "UTF-8", "\xE4\x41\x41", 64},               // a broken sequence
      {"UCS-2BE", "UTF-8", "\xF4\x90\x80\x80", 64},           // beyond U+10FFFF
      {"UCS-2BE", "UTF-8", "abcdef", 5},                      // the output fills up
      {"UTF-8", "UTF-8", "\xF0\x9F\x98\x80 \xE4\xB8\xAD", 64},
      {"ASCII", "UCS-2BE", std::string("\0A\0\xE9", 4), 64},
      {"UCS-2BE", "NO-SUCH-CHARSET", "x", 64},
  };
  for (const IconvCase& c : cases) {
    const Converted glibc = ConvertWith<iconv_t>(iconv_open, iconv, iconv_close, c.to, c.from, c.input, c.room);
    const Converted ours = ConvertWith<discsplit_iconv_t>(discsplit_iconv_open, discsplit_iconv,
                                                          discsplit_iconv_close, c.to, c.from, c.input, c.room);
    EXPECT_EQ(ours, glibc) << c.from << " → " << c.to << ": " << c.input;
  }
}

struct MatchCase {
  const char* pattern;
  const char* name;
  int flags;
};

TEST(Fnmatch, MatchesAsGlibcDoes) {
  const std::vector<MatchCase> cases = {
      {"*.txt", "a.txt", 0},          {"*.txt", "a.txt.bak", 0},
      {"*", ".hidden", FNM_PERIOD},   {"*", ".hidden", 0},
      {".*", ".hidden", FNM_PERIOD},  {"a/*", "a/b/c", FNM_PATHNAME},
      {"a/*", "a/b/c", 0},            {"*/x", "dir/x", FNM_PATHNAME},
      {"a/*", "a/.b", FNM_PATHNAME | FNM_PERIOD},
      {"[a-c]x", "bx", 0},            {"[a-c]x", "dx", 0},
      {"[!a-c]x", "dx", 0},           {"[^a-c]x", "ax", 0},
      {"[]]", "]", 0},                {"[!]]", "x", 0},
      {"[", "[", 0},                  {"[a", "[a", 0},
      {"\\*", "*", 0},                {"\\*", "x", 0},
      {"\\*", "\\*", FNM_NOESCAPE},   {"a\\", "a\\", 0},
      {"a?c", "abc", 0},              {"a?c", "a/c", FNM_PATHNAME},
      {"a[/]c", "a/c", FNM_PATHNAME}, {"*", "", 0},
      {"", "", 0},                    {"", "x", 0},
      {"**b", "aab", 0},              {"*a*b*c", "xaybzc", 0},
      {"*a*b*c", "xaybz", 0},         {"/ex*/*.o", "/ex/dir/x.o", FNM_PATHNAME},
      {"数据*", "数据乗", 0},          {"?据乗", "数据乗", 0},
  };
  for (const MatchCase& c : cases) {
    const int expected = fnmatch(c.pattern, c.name, c.flags) == 0 ? 0 : FNM_NOMATCH;
    EXPECT_EQ(discsplit_fnmatch(c.pattern, c.name, c.flags), expected)
        << "'" << c.pattern << "' on '" << c.name << "', flags " << c.flags;
  }
}

}  // namespace
