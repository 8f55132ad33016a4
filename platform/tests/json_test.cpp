/*
 * Checks JSON writing and reading against each other, and UTF-8 coding on its own. The string
 * tests send names through Quoted and ReadBack, so a name must come back byte for byte even when
 * it is not UTF-8. The writer test builds a nested document from paired Begin and End calls,
 * compares the exact text, then parses it again. The reader tests feed in hand-written text, good
 * and broken, and compare the values or the error messages.
 */
#include "discsplit/platform/json.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "discsplit/platform/utf8.h"
#include "in_language.h"

namespace discsplit {
namespace {

using testing::InLanguage;

std::string Quoted(std::string_view text) {
  std::string out;
  AppendJsonString(out, text);
  return out;
}

std::string ReadBack(const std::string& json) { return ParseJson(json).text; }

// Steps from character to character by the length DecodeUtf8 returns. A length of 0 marks bytes
// that form no character and must end the loop, since `at` would no longer move.
bool IsUtf8(std::string_view text) {
  for (size_t at = 0; at < text.size();) {
    char32_t codePoint = 0;
    const size_t length = DecodeUtf8(text, at, codePoint);
    if (length == 0) return false;
    at += length;
  }
  return true;
}

TEST(JsonStringTest, NamesAreWrittenByOneRule) {
  const struct {
    std::string name;
    std::string json;
  } cases[] = {
      {"clip one.avi", "\"clip one.avi\""},
      {"", "\"\""},
      {"a\"b\\c", "\"a\\\"b\\\\c\""},
      {"a\tb\n\x1F", "\"a\\u0009b\\u000a\\u001f\""},
      {"文件", "\"文件\""},
      {"\xF0\x9F\x98\x80", "\"\xF0\x9F\x98\x80\""},
      {"bad\xFF\xFE", "\"bad\\udcff\\udcfe\""},       // not UTF-8: one lone surrogate a byte
      {"\xE6\x96", "\"\\udce6\\udc96\""},             // a cut-off character
      {"\xED\xA0\x80", "\"\\udced\\udca0\\udc80\""},  // a surrogate written in UTF-8
      {"\\xFF", "\"\\\\xFF\""},                       // the text of an escape stays a text
      {"a\x7F", "\"a\x7F\""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Quoted(c.name), c.json) << c.name;
    EXPECT_EQ(ReadBack(c.json), c.name) << c.json;
  }
}

TEST(JsonStringTest, AnyBytesComeBackAsTheyWere) {
  std::string every;
  // The counter is an int because a char could not reach 256 to end the loop.
  for (int byte = 0; byte < 256; ++byte) every += static_cast<char>(byte);
  std::vector<std::string> names = {every};
  // The fixed seed gives the same names on each run, so a failure can be repeated.
  std::mt19937 random(2024);
  for (int i = 0; i < 500; ++i) {
    std::string name;
    // Lengths run from 0 to 23, so empty names can occur too.
    const size_t length = random() % 24;
    for (size_t k = 0; k < length; ++k) {
      // Mostly the bytes UTF-8 is made of, so that whole characters and broken ones both occur.
      const unsigned pick = random() % 4;
      name += static_cast<char>(pick == 0 ? random() % 0x80 : 0x80 + random() % 0x80);
    }
    names.push_back(name);
  }
  for (const std::string& name : names) {
    const std::string json = Quoted(name);
    // The JSON has to be valid UTF-8 even where the name in it is not.
    EXPECT_TRUE(IsUtf8(json));
    EXPECT_EQ(ReadBack(json), name);
  }
}

TEST(JsonWriterTest, LinesAndInlineContainers) {
  using Layout = JsonWriter::Layout;
  std::string out;
  JsonWriter json(out);
  json.BeginObject(Layout::Lines);
  json.String("medium", "dvd");
  json.Number("disc_count", 2);
  json.Bool("proven", true);
  json.Key("discs");
  json.BeginArray(Layout::Lines);
  // An inline object adds no indent of its own: the entries of the Lines array inside it stand at
  // six spaces, one step deeper than the disc's four.
  json.BeginObject(Layout::Inline);
  json.Number("disc", 1);
  json.Key("entries");
  json.BeginArray(Layout::Lines);
  json.BeginObject(Layout::Inline);
  json.String("name", "a");
  json.Number("kb", -4);
  // End names no container and closes the innermost open one: here the entry, then "entries", then
  // the disc.
  json.End();
  json.End();
  json.End();
  json.BeginObject(Layout::Inline);
  json.Number("disc", 2);
  json.Key("entries");
  json.BeginArray(Layout::Lines);
  // Closed without an element, a Lines array comes out as [] with no line break inside.
  json.End();
  json.End();
  json.End();
  json.Key("too_big");
  json.BeginArray(Layout::Lines);
  json.End();
  json.End();
  EXPECT_EQ(out,
            "{\n"
            "  \"medium\": \"dvd\",\n"
            "  \"disc_count\": 2,\n"
            "  \"proven\": true,\n"
            "  \"discs\": [\n"
            "    {\"disc\": 1, \"entries\": [\n"
            "      {\"name\": \"a\", \"kb\": -4}\n"
            "    ]},\n"
            "    {\"disc\": 2, \"entries\": []}\n"
            "  ],\n"
            "  \"too_big\": []\n"
            "}");
  const JsonValue read = ParseJson(out);
  // Stops here if the root is no object, because Member would then return null and the lines below
  // dereference its result.
  ASSERT_EQ(read.type, JsonValue::Type::Object);
  EXPECT_EQ(read.Member("discs")->items.at(0).Member("entries")->items.at(0).Member("kb")->number,
            -4);
  EXPECT_TRUE(read.Member("proven")->boolean);
  EXPECT_EQ(read.Member("missing"), nullptr);
  EXPECT_EQ(read.Member("medium")->Member("x"), nullptr);  // no object: no members
}

TEST(JsonReaderTest, ReadsWhatOtherWritersWriteToo) {
  const JsonValue value =
      ParseJson(" {\"a\" : [1,-2 , null,false], \"b\":\"\\ud83d\\ude00\\u00e9\\/\\b\\f\\r\"}\r\n");
  EXPECT_EQ(value.Member("a")->items.size(), 4U);
  EXPECT_EQ(value.Member("a")->items[1].number, -2);
  EXPECT_EQ(value.Member("a")->items[2].type, JsonValue::Type::Null);
  EXPECT_EQ(value.Member("b")->text, "\xF0\x9F\x98\x80\xC3\xA9/\b\f\r");
}

TEST(JsonReaderTest, WhatIsWrongAndWhere) {
  // The expected messages are English, so the language is set for this scope and put back when it
  // ends.
  const InLanguage english(Language::English);
  const struct {
    std::string text;
    std::string message;
  } cases[] = {
      {"", "Byte 1: the text ends too soon."},
      {"{\"a\": 1", "Byte 8: '}' expected."},
      {"[1] 2", "Byte 5: text after the end."},
      {"[1.5]", "Byte 3: a whole number expected."},
      {"[-]", "Byte 2: a value expected."},
      {"[99999999999999999999]", "Byte 2: a value expected."},
      {"{a: 1}", "Byte 2: a string expected."},
      {"\"abc", "Byte 5: a string does not end."},
      {"\"a\tb\"", "Byte 4: a control character in a string."},
      {"\"\\q\"", "Byte 4: a broken escape."},
      {"\"\\u12\"", "Byte 4: a broken \\u escape."},
      {"\"\\ud800\\u0041\"", "Byte 14: a broken surrogate pair."},
      {"\"\\udc41\"", "Byte 8: a lone surrogate."},
      {std::string(10, '[') + std::string(10, ']'), "Byte 10: nested too deep."},
  };
  for (const auto& c : cases) {
    try {
      (void)ParseJson(c.text);
      // Reached only when the parser accepted the text without throwing.
      ADD_FAILURE() << "read: " << c.text;
    } catch (const JsonError& error) {
      EXPECT_EQ(error.what(), c.message) << c.text;
    }
  }
  // Nine levels are the deepest accepted; the tenth bracket in the table above is refused.
  EXPECT_NO_THROW((void)ParseJson(std::string(9, '[') + std::string(9, ']')));
}

TEST(Utf8Test, EncodedAndDecodedAlike) {
  // The values sit on both sides of each change in encoded length: 0x7F and 0x80, 0x7FF and 0x800,
  // 0xFFFF and 0x10000. U+0000 must decode with length 1, which keeps it apart from the 0 that
  // means failure.
  for (const char32_t codePoint : {U'\0', U'A', U'\x7F', U'\x80', U'é', U'\x7FF', U'\x800', U'文',
                                   U'\xFFFF', U'\x10000', U'\x1F600', U'\x10FFFF'}) {
    std::string bytes;
    AppendUtf8(bytes, codePoint);
    char32_t back = 0;
    ASSERT_EQ(DecodeUtf8(bytes, 0, back), bytes.size()) << static_cast<uint32_t>(codePoint);
    EXPECT_EQ(back, codePoint);
  }
  char32_t ignored = 0;
  // In order: a stray continuation byte, two overlong forms, a surrogate, 0x110000 just above the
  // last code point, a lead byte UTF-8 does not have, and a cut-off character.
  for (const std::string_view broken : {"\x80", "\xC0\xAF", "\xE0\x80\x80", "\xED\xA0\x80",
                                        "\xF4\x90\x80\x80", "\xF5\x80\x80\x80", "\xE6\x96"}) {
    EXPECT_EQ(DecodeUtf8(broken, 0, ignored), 0U) << broken;
  }
}

}  // namespace
}  // namespace discsplit
