/*
 * Checks how translations are loaded, looked up and filled with values. Catalogue tests parse
 * small Qt .ts texts and query them with Find, or expect an exception when the text is malformed.
 * Another test walks the built-in English messages and compares each with its source text. The
 * last two cover Arg, which puts values into numbered placeholders, and Tr, whose answer depends
 * on the language set by UseLanguage, a state shared beyond the single test.
 */
#include "discsplit/platform/language.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <stdexcept>
#include <string>

namespace discsplit {
namespace {

TEST(CatalogueTest, ReadsTranslationsAsQtWritesThem) {
  // The XML declaration follows the opening parenthesis directly, since XML allows nothing before
  // it, not even a line break.
  const Catalogue catalogue = Catalogue::FromTs(R"(<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>Form1</name>
    <message>
        <location filename="form1.ui" line="75"/>
        <source>选择目录</source>
        <translatorcomment>fits a 73-pixel button</translatorcomment>
        <translation>Choose folder</translation>
    </message>
    <message>
        <source>&lt;a&gt; &amp; &quot;b&quot; &apos;c&apos; &#x4E2D;&#65;</source>
        <translation>entities &lt;&amp;&gt;</translation>
    </message>
    <message>
        <source>未完成</source>
        <translation type="unfinished">Not yet</translation>
    </message>
    <message>
        <source>旧的</source>
        <translation type="vanished">Gone</translation>
    </message>
    <message>
        <source>空的</source>
        <translation></translation>
    </message>
</context>
<context>
    <name>Other</name>
    <message>
        <source>选择目录</source>
        <translation>Pick a folder</translation>
    </message>
    <message>
        <source>%1 项</source>
        <comment>one</comment>
        <translation>%1 entry</translation>
    </message>
    <message>
        <source>%1 项</source>
        <comment>many</comment>
        <translation>%1 entries</translation>
    </message>
</context>
</TS>
)");
  // A message is found by context, source and disambiguation together, so "选择目录" has a different
  // English text in Form1 and in Other. Asking for "%1 项" with an empty disambiguation finds
  // nothing, although "one" and "many" exist. Unfinished, vanished and empty translations count as
  // absent. Entities are decoded before the lookup: &#x4E2D; is 中 and &#65; is A.
  const struct {
    const char* context;
    const char* source;
    const char* disambiguation;
    const char* english;  // nullptr: no translation
  } cases[] = {
      {"Form1", "选择目录", "", "Choose folder"},
      {"Other", "选择目录", "", "Pick a folder"},
      {"Form1", "<a> & \"b\" 'c' 中A", "", "entities <&>"},
      {"Form1", "未完成", "", nullptr},
      {"Form1", "旧的", "", nullptr},
      {"Form1", "空的", "", nullptr},
      {"Other", "%1 项", "one", "%1 entry"},
      {"Other", "%1 项", "many", "%1 entries"},
      {"Other", "%1 项", "", nullptr},
      {"Missing", "选择目录", "", nullptr},
  };
  for (const auto& c : cases) {
    const std::string* found = catalogue.Find(c.context, c.source, c.disambiguation);
    if (c.english == nullptr) {
      EXPECT_EQ(found, nullptr) << c.context << " " << c.source;
    } else {
      // ASSERT leaves the test before the null pointer would be dereferenced below.
      ASSERT_NE(found, nullptr) << c.context << " " << c.source;
      EXPECT_EQ(*found, c.english);
    }
  }
}

TEST(CatalogueTest, AFileItCannotReadIsAFailure) {
  // In order: elements left open at the end, an unknown entity, a context without a name, and the
  // same source twice in one context with no comment to tell the two apart.
  const char* const broken[] = {
      "<TS><context><name>A</name><message><source>x</source><translation>y</translation>",
      "<TS><context><name>A</name><message><source>&bogus;</source>"
      "<translation>y</translation></message></context></TS>",
      "<TS><context><message><source>x</source><translation>y</translation></message>"
      "</context></TS>",
      "<TS><context><name>A</name><message><source>x</source><translation>y</translation>"
      "</message><message><source>x</source><translation>z</translation></message>"
      "</context></TS>",
  };
  for (const char* ts : broken) EXPECT_THROW((void)Catalogue::FromTs(ts), std::invalid_argument) << ts;
}

// The built-in catalogue: the English of each text keeps the same places for its values.
TEST(CatalogueTest, EveryBuiltInTranslationKeepsItsPlaceholders) {
  // Collects %1 to %9 with repeats, since a multiset keeps duplicates: "%1 and %1" gives two
  // entries and differs from a single "%1". Order is lost on purpose of the comparison, so a
  // translation may move its placeholders around.
  const auto placeholders = [](const std::string& text) {
    std::multiset<std::string> found;
    // Written as i + 1 < size() because size() - 1 would wrap around for an empty text.
    for (size_t i = 0; i + 1 < text.size(); ++i) {
      if (text[i] == '%' && text[i + 1] >= '1' && text[i + 1] <= '9') found.insert(text.substr(i, 2));
    }
    return found;
  };
  const std::vector<Catalogue::Message>& messages = EnglishCatalogue().Messages();
  // Without a minimum size, an empty catalogue would let the loop below pass without checking
  // anything.
  ASSERT_GT(messages.size(), 20u);
  for (const Catalogue::Message& message : messages) {
    EXPECT_EQ(placeholders(message.english), placeholders(message.source))
        << message.context << ": " << message.source;
    // A translation must also have as many line breaks as its source.
    EXPECT_EQ(std::count(message.english.begin(), message.english.end(), '\n'),
              std::count(message.source.begin(), message.source.end(), '\n'))
        << message.context << ": " << message.source;
  }
}

TEST(ArgTest, ReplacesEachPlaceholderOnce) {
  // The argument lists are written inside this initializer, so their backing arrays live as long
  // as `cases`; a list assigned later would dangle.
  const struct {
    const char* text;
    std::initializer_list<std::string_view> args;
    const char* expected;
  } cases[] = {
      {"%1 of %2", {"a", "b"}, "a of b"},
      {"%2 before %1", {"a", "b"}, "b before a"},
      {"%1 and %1", {"x"}, "x and x"},
      {"%1", {"%2"}, "%2"},  // a value is never read as a placeholder
      {"%3 stays", {"a"}, "%3 stays"},
      {"100% done, %0", {"a"}, "100% done, %0"},
      {"ends in %", {"a"}, "ends in %"},
  };
  // A placeholder without a matching value, such as %3 with one argument, stays in the text, and
  // so do %0 and a lone percent sign.
  for (const auto& c : cases) EXPECT_EQ(Arg(c.text, c.args), c.expected) << c.text;
}

TEST(LanguageTest, TrFollowsTheChosenLanguage) {
  // The checks below are EXPECT, not ASSERT, so a failed one still reaches the line that restores
  // this language.
  const Language before = CurrentLanguage();
  UseLanguage(Language::Chinese);
  // In Chinese the source text is itself the answer; in English a text the catalogue lacks falls
  // back to its source.
  EXPECT_EQ(Tr("EntryTable", "盘号"), "盘号");
  EXPECT_EQ(Tr("EntryTable", "not in the catalogue"), "not in the catalogue");
  UseLanguage(Language::English);
  EXPECT_EQ(Tr("EntryTable", "盘号"), "Disc");
  EXPECT_EQ(Tr("EntryTable", "not in the catalogue"), "not in the catalogue");
  UseLanguage(before);
}

}  // namespace
}  // namespace discsplit
