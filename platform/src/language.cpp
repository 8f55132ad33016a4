#include "discsplit/platform/language.h"

#include <atomic>
#include <cstdlib>
#include <optional>
#include <stdexcept>

#include "discsplit/platform/utf8.h"

namespace discsplit {

// The text of i18n/discsplit_en.ts, built in by CMake (catalogue_data.cpp).
extern const std::string_view EnglishCatalogueTs;

namespace {

bool StartsWith(const char* text, std::string_view prefix) {
  return text != nullptr && std::string_view(text).starts_with(prefix);
}

const char* NonEmpty(const char* text) { return text != nullptr && *text != '\0' ? text : nullptr; }

std::string Key(std::string_view context, std::string_view source, std::string_view disambiguation) {
  std::string key(context);
  key += '\x1F';
  key += source;
  key += '\x1F';
  key += disambiguation;
  return key;
}

// The five entities and character references a .ts file uses.
std::string Unescaped(std::string_view text) {
  std::string result;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '&') {
      result += text[i];
      continue;
    }
    const size_t end = text.find(';', i);
    if (end == std::string_view::npos) throw std::invalid_argument("Catalogue: '&' without ';'");
    const std::string_view entity = text.substr(i + 1, end - i - 1);
    if (entity == "amp") {
      result += '&';
    } else if (entity == "lt") {
      result += '<';
    } else if (entity == "gt") {
      result += '>';
    } else if (entity == "quot") {
      result += '"';
    } else if (entity == "apos") {
      result += '\'';
    } else if (entity.starts_with('#')) {
      const bool hex = entity.size() > 1 && (entity[1] == 'x' || entity[1] == 'X');
      const std::string digits(entity.substr(hex ? 2 : 1));
      const unsigned long code = std::stoul(digits, nullptr, hex ? 16 : 10);
      AppendUtf8(result, static_cast<char32_t>(code));
    } else {
      throw std::invalid_argument("Catalogue: unknown entity &" + std::string(entity) + ";");
    }
    i = end;
  }
  return result;
}

// An element of a .ts file: what is between its tags, its start tag (for the attributes), and
// where in the searched text it ends.
struct Element {
  std::string_view content;
  std::string_view startTag;
  size_t end = 0;
};

std::optional<Element> FindElement(std::string_view text, std::string_view tag) {
  const std::string open = "<" + std::string(tag);
  size_t at = 0;
  for (;; at += open.size()) {
    at = text.find(open, at);
    if (at == std::string_view::npos) return std::nullopt;
    const size_t next = at + open.size();
    if (next < text.size() && (text[next] == '>' || text[next] == ' ' || text[next] == '/')) break;
  }
  const size_t tagEnd = text.find('>', at);
  if (tagEnd == std::string_view::npos) throw std::invalid_argument("Catalogue: a tag is cut off");
  const std::string_view startTag = text.substr(at, tagEnd + 1 - at);
  if (startTag.ends_with("/>")) return Element{{}, startTag, tagEnd + 1};
  const std::string close = "</" + std::string(tag) + ">";
  const size_t closeAt = text.find(close, tagEnd + 1);
  if (closeAt == std::string_view::npos) {
    throw std::invalid_argument("Catalogue: <" + std::string(tag) + "> is not closed");
  }
  return Element{text.substr(tagEnd + 1, closeAt - tagEnd - 1), startTag, closeAt + close.size()};
}

template <typename Each>
void ForEachElement(std::string_view text, std::string_view tag, Each each) {
  while (const std::optional<Element> element = FindElement(text, tag)) {
    each(*element);
    text = text.substr(element->end);
  }
}

std::atomic<int> chosenLanguage{-1};

}  // namespace

Language LanguageFromEnvironment(const std::function<const char*(const char* name)>& variable) {
  if (const char* asked = NonEmpty(variable("DISCSPLIT_LANG"))) {
    return StartsWith(asked, "en") ? Language::English : Language::Chinese;
  }
  const char* locale = NonEmpty(variable("LC_ALL"));
  if (locale == nullptr) locale = NonEmpty(variable("LC_MESSAGES"));
  if (locale == nullptr) locale = NonEmpty(variable("LANG"));
  if (StartsWith(locale, "zh")) return Language::Chinese;
  if (const char* languages = NonEmpty(variable("LANGUAGE"))) {
    std::string_view rest(languages);
    while (!rest.empty()) {
      const size_t colon = rest.find(':');
      const std::string_view entry = rest.substr(0, colon);
      if (entry.starts_with("en")) return Language::English;
      if (entry.starts_with("zh")) return Language::Chinese;
      rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    }
  }
  return StartsWith(locale, "en") ? Language::English : Language::Chinese;
}

Language CurrentLanguage() {
  int chosen = chosenLanguage.load();
  if (chosen < 0) {
    const Language fromEnvironment =
        LanguageFromEnvironment([](const char* name) { return std::getenv(name); });
    chosen = static_cast<int>(fromEnvironment);
    int unset = -1;
    if (!chosenLanguage.compare_exchange_strong(unset, chosen)) chosen = unset;
  }
  return static_cast<Language>(chosen);
}

void UseLanguage(Language language) { chosenLanguage.store(static_cast<int>(language)); }

Catalogue Catalogue::FromTs(std::string_view ts) {
  Catalogue catalogue;
  ForEachElement(ts, "context", [&](const Element& context) {
    const std::optional<Element> name = FindElement(context.content, "name");
    if (!name) throw std::invalid_argument("Catalogue: a context without a name");
    const std::string contextName = Unescaped(name->content);
    ForEachElement(context.content, "message", [&](const Element& message) {
      const std::optional<Element> source = FindElement(message.content, "source");
      const std::optional<Element> translation = FindElement(message.content, "translation");
      if (!source || !translation) return;
      if (translation->startTag.find("type=\"unfinished\"") != std::string_view::npos ||
          translation->startTag.find("type=\"obsolete\"") != std::string_view::npos ||
          translation->startTag.find("type=\"vanished\"") != std::string_view::npos ||
          translation->content.empty()) {
        return;
      }
      const std::optional<Element> comment = FindElement(message.content, "comment");
      Message entry{contextName, Unescaped(source->content),
                    comment ? Unescaped(comment->content) : std::string(),
                    Unescaped(translation->content)};
      const std::string key = Key(entry.context, entry.source, entry.disambiguation);
      if (catalogue.index_.contains(key)) {
        throw std::invalid_argument("Catalogue: \"" + entry.source + "\" twice in " + entry.context);
      }
      catalogue.index_.emplace(key, catalogue.messages_.size());
      catalogue.messages_.push_back(std::move(entry));
    });
  });
  return catalogue;
}

const std::string* Catalogue::Find(std::string_view context, std::string_view source,
                                   std::string_view disambiguation) const {
  const auto found = index_.find(Key(context, source, disambiguation));
  return found == index_.end() ? nullptr : &messages_[found->second].english;
}

const Catalogue& EnglishCatalogue() {
  static const Catalogue catalogue = Catalogue::FromTs(EnglishCatalogueTs);
  return catalogue;
}

std::string Tr(std::string_view context, std::string_view source, std::string_view disambiguation) {
  if (CurrentLanguage() == Language::English) {
    if (const std::string* english = EnglishCatalogue().Find(context, source, disambiguation)) {
      return *english;
    }
  }
  return std::string(source);
}

std::string Arg(std::string_view text, std::initializer_list<std::string_view> args) {
  std::string result;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 1 < text.size() && text[i + 1] >= '1' && text[i + 1] <= '9') {
      const auto index = static_cast<size_t>(text[i + 1] - '1');
      if (index < args.size()) {
        result += *(args.begin() + index);
        ++i;
        continue;
      }
    }
    result += text[i];
  }
  return result;
}

}  // namespace discsplit
