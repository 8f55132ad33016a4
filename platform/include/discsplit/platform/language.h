#pragma once
// The language of the texts shown: Simplified Chinese, or English when the environment asks for
// it. Texts are written in the code in Chinese; the English ones come from the catalogue
// i18n/discsplit_en.ts, the same file Qt's lrelease turns into the window's translation.

#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace discsplit {

enum class Language { Chinese, English };

// DISCSPLIT_LANG decides when set ("en…" English, anything else Chinese). Otherwise a messages
// locale (LC_ALL, else LC_MESSAGES, else LANG) of "zh…" is Chinese; then the first "en…" or
// "zh…" entry of LANGUAGE decides; then a messages locale of "en…" is English. Everything else,
// C and POSIX included, is Chinese.
[[nodiscard]] Language LanguageFromEnvironment(
    const std::function<const char*(const char* name)>& variable);

// The process's language: from its environment on first use, unless UseLanguage chose one.
[[nodiscard]] Language CurrentLanguage();
void UseLanguage(Language language);

// Pairs of (context, Chinese source[, disambiguation]) and their English text, as read from a
// Qt .ts file: messages marked unfinished or left empty are not translations.
class Catalogue {
 public:
  struct Message {
    std::string context;
    std::string source;
    std::string disambiguation;
    std::string english;
  };

  // Throws std::invalid_argument for a file it cannot read: a tag left open, an unknown entity.
  [[nodiscard]] static Catalogue FromTs(std::string_view ts);
  // The English text, or nothing when the catalogue has none.
  [[nodiscard]] const std::string* Find(std::string_view context, std::string_view source,
                                        std::string_view disambiguation = {}) const;
  [[nodiscard]] const std::vector<Message>& Messages() const { return messages_; }

 private:
  std::vector<Message> messages_;
  std::unordered_map<std::string, size_t> index_;  // by context, source and disambiguation
};

// The project's catalogue, built into the program.
[[nodiscard]] const Catalogue& EnglishCatalogue();

// `source` in the current language (UTF-8): the source itself in Chinese, its English text in
// English (the source when the catalogue lacks it).
[[nodiscard]] std::string Tr(std::string_view context, std::string_view source,
                             std::string_view disambiguation = {});

// `text` with %1 … %9 replaced by the arguments, as Qt's QString::arg does in one pass: an
// argument that holds "%2" is not replaced again.
[[nodiscard]] std::string Arg(std::string_view text, std::initializer_list<std::string_view> args);

}  // namespace discsplit
