#include "discsplit/platform/text_out.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <string>

namespace discsplit {
namespace {

struct EscapeCase {
  const char* label;
  std::string name;
  std::string tsv;      // machine form: only the listed bytes change
  std::string shown;    // terminal form
  std::string message;  // in a message: as typed, what a terminal acts on or cannot show spelt out
};

// A hex escape is followed by a character that is no hex digit, so it cannot swallow it.
const EscapeCase EscapeCases[] = {
    {"plain", "clip one.avi", "clip one.avi", "clip one.avi", "clip one.avi"},
    {"empty", "", "", "", ""},
    {"backslash", "a\\b", "a\\\\b", "a\\\\b", "a\\b"},
    {"Windows path", "Q:\\plan.bat", "Q:\\\\plan.bat", "Q:\\\\plan.bat", "Q:\\plan.bat"},
    {"tab", "a\tb", "a\\tb", "a\\tb", "a\\tb"},
    {"newline", "a\nb", "a\\nb", "a\\nb", "a\\nb"},
    {"carriage return", "a\rb", "a\\x0Db", "a\\x0Db", "a\\x0Db"},
    {"control 0x01", "\x01-a", "\\x01-a", "\\x01-a", "\\x01-a"},
    {"escape 0x1B", "\x1B[31mred", "\\x1B[31mred", "\\x1B[31mred", "\\x1B[31mred"},
    {"delete 0x7F", "a\x7F", "a\\x7F", "a\\x7F", "a\\x7F"},
    {"blank, quotes, percent", "100% 'a' \"b\"", "100% 'a' \"b\"", "100% 'a' \"b\"",
     "100% 'a' \"b\""},
    {"CJK UTF-8", "文件 名.txt", "文件 名.txt", "文件 名.txt", "文件 名.txt"},
    {"four-byte UTF-8", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80",
     "\xF0\x9F\x98\x80"},
    {"non-UTF-8 byte", "a\xFF-b", "a\xFF-b", "a\\xFF-b", "a\\xFF-b"},
    {"GBK bytes", "\xD6\xD0", "\xD6\xD0", "\\xD6\\xD0", "\\xD6\\xD0"},
    {"cut-off sequence", "\xE6\x96", "\xE6\x96", "\\xE6\\x96", "\\xE6\\x96"},
    {"overlong slash", "\xC0\xAF", "\xC0\xAF", "\\xC0\\xAF", "\\xC0\\xAF"},
    {"surrogate", "\xED\xA0\x80", "\xED\xA0\x80", "\\xED\\xA0\\x80", "\\xED\\xA0\\x80"},
    {"C1 control CSI", "\xC2\x9B[2J", "\xC2\x9B[2J", "\\xC2\\x9B[2J", "\\xC2\\x9B[2J"},
    {"right-to-left override", "a\xE2\x80\xAE-b", "a\xE2\x80\xAE-b", "a\\xE2\\x80\\xAE-b",
     "a\\xE2\\x80\\xAE-b"},
};

class EscapeTest : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(EscapeTest, TsvChangesOnlyTheListedBytesAndReadsBack) {
  std::string out = "kept|";
  AppendTsvEscaped(out, GetParam().name);
  EXPECT_EQ(out, "kept|" + GetParam().tsv);
  std::string back = "left over";
  ASSERT_TRUE(UnescapeTsv(GetParam().tsv, back));
  EXPECT_EQ(back, GetParam().name);
}

TEST(UnescapeTsvTest, BrokenEscapesAreRefused) {
  for (const std::string_view broken : {"a\\", "\\q", "\\x4", "\\xZ1", "\\x"}) {
    std::string out;
    EXPECT_FALSE(UnescapeTsv(broken, out)) << broken;
  }
}

TEST_P(EscapeTest, ShownFormIsPrintableUtf8) {
  EXPECT_EQ(ShownName(GetParam().name), GetParam().shown);
}

TEST_P(EscapeTest, MessageFormKeepsTheNameAsTyped) {
  std::string out = "kept|";
  AppendVisible(out, GetParam().name);
  EXPECT_EQ(out, "kept|" + GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(Names, EscapeTest, ::testing::ValuesIn(EscapeCases),
                         [](const ::testing::TestParamInfo<EscapeCase>& param) {
                           std::string label;
                           for (const char c : std::string(param.param.label)) {
                             label += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           }
                           return label;
                         });

TEST(DisplayWidthTest, CountsTerminalColumns) {
  const struct {
    std::string text;
    int64_t width;
  } cases[] = {
      {"", 0},
      {"abc", 3},
      {"文件", 4},  // CJK ideographs are two columns each
      {"目录/a", 6},
      {"한글", 4},              // Hangul
      {"\xEF\xBC\xA1", 2},      // fullwidth A
      {"\xEF\xBD\xB1", 1},      // halfwidth katakana
      {"\xE3\x80\x80", 2},      // ideographic space
      {"\xF0\x9F\x98\x80", 2},  // emoji
      {"\xF0\xA0\x80\x80", 2},  // CJK extension B
      {"\xC3\xA9", 1},          // é precomposed
      {"e\xCC\x81", 1},         // e and a combining acute accent
      {"a\xE2\x80\x8Bz", 2},    // zero-width space
      {"\\xFF", 4},             // an escape as shown
  };
  for (const auto& c : cases) EXPECT_EQ(DisplayWidth(c.text), c.width) << c.text;
}

}  // namespace
}  // namespace discsplit
