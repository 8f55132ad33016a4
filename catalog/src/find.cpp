#include <algorithm>
#include <set>
#include <tuple>

#include "catalog_internal.h"
#include "discsplit/catalog/catalog.h"
#include "discsplit/platform/ascii.h"
#include "discsplit/platform/utf8.h"

namespace discsplit {
namespace {

// Whether `c` is in the set that starts after '[' at `pattern[at]`; `at` ends past the ']'.
// False with `at` unchanged when there is no closing ']': the '[' is then an ordinary character.
bool MatchSet(std::string_view pattern, size_t& at, char c, bool& isSet) {
  size_t i = at;
  bool negate = false;
  if (i < pattern.size() && (pattern[i] == '!' || pattern[i] == '^')) {
    negate = true;
    ++i;
  }
  bool found = false;
  bool first = true;
  for (; i < pattern.size() && (first || pattern[i] != ']'); first = false) {
    char low = AsciiLower(pattern[i]);
    char high = low;
    if (i + 2 < pattern.size() && pattern[i + 1] == '-' && pattern[i + 2] != ']') {
      high = AsciiLower(pattern[i + 2]);
      i += 3;
    } else {
      ++i;
    }
    const char lc = AsciiLower(c);
    if (static_cast<unsigned char>(low) <= static_cast<unsigned char>(lc) &&
        static_cast<unsigned char>(lc) <= static_cast<unsigned char>(high)) {
      found = true;
    }
  }
  isSet = i < pattern.size();
  if (!isSet) return false;
  at = i + 1;
  return found != negate;
}

bool IsNegated(std::string_view pattern, size_t open) {
  return open + 1 < pattern.size() && (pattern[open + 1] == '!' || pattern[open + 1] == '^');
}

// Bytes of the character at `text[at]`: a UTF-8 sequence whole, any other byte alone.
size_t CharacterLength(std::string_view text, size_t at) {
  char32_t codePoint = 0;
  return std::max<size_t>(1, DecodeUtf8(text, at, codePoint));
}

// Shell-style matching of the whole of `text`, '*' crossing '/'. Iterative, with one point to
// come back to, so a pattern of many stars takes time in proportion to pattern × text.
bool GlobMatch(std::string_view pattern, std::string_view text) {
  size_t p = 0;
  size_t t = 0;
  size_t starP = std::string_view::npos;
  size_t starT = 0;
  while (t < text.size()) {
    if (p < pattern.size()) {
      const char pc = pattern[p];
      if (pc == '*') {
        starP = ++p;
        starT = t;
        continue;
      }
      if (pc == '?') {
        ++p;
        t += CharacterLength(text, t);
        continue;
      }
      if (pc == '[') {
        size_t at = p + 1;
        bool isSet = false;
        // A set holds single bytes: a character of several is only ever outside it.
        const size_t length = CharacterLength(text, t);
        bool in = false;
        if (length == 1) {
          in = MatchSet(pattern, at, text[t], isSet);
        } else {
          (void)MatchSet(pattern, at, '\0', isSet);
          in = IsNegated(pattern, p);
        }
        if (isSet) {
          if (in) {
            p = at;
            t += length;
            continue;
          }
        } else if (text[t] == '[') {
          ++p;
          ++t;
          continue;
        }
      } else if (AsciiLower(pc) == AsciiLower(text[t])) {
        ++p;
        ++t;
        continue;
      }
    }
    if (starP == std::string_view::npos) return false;
    p = starP;
    t = ++starT;
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

bool ContainsFolded(std::string_view text, std::string_view part) {
  if (part.size() > text.size()) return false;
  for (size_t i = 0; i + part.size() <= text.size(); ++i) {
    size_t j = 0;
    while (j < part.size() && AsciiLower(text[i + j]) == AsciiLower(part[j])) ++j;
    if (j == part.size()) return true;
  }
  return false;
}

}  // namespace

namespace {

bool PathMatches(std::string_view path, std::string_view pattern, bool wildcard, bool byName) {
  if (!wildcard) return ContainsFolded(path, pattern);
  if (GlobMatch(pattern, path)) return true;
  if (!byName) return false;
  const size_t slash = path.rfind('/');
  return GlobMatch(pattern, slash == std::string_view::npos ? path : path.substr(slash + 1));
}

}  // namespace

std::vector<CatalogMatch> FindInCatalog(const Catalog& catalog, std::string_view pattern) {
  const bool wildcard = pattern.find_first_of("*?[") != std::string_view::npos;
  const bool byName = pattern.find('/') == std::string_view::npos;
  std::vector<CatalogMatch> matches;
  for (const CatalogEntry& entry : catalog.entries) {
    if (entry.isFolder) continue;
    // A file an earlier disc holds under its old name is found by either name.
    if (!PathMatches(entry.path, pattern, wildcard, byName) &&
        (entry.discPath.empty() || !PathMatches(entry.discPath, pattern, wildcard, byName))) {
      continue;
    }
    matches.push_back(CatalogMatch{entry.disc, entry.PathOnDisc(), entry.size, catalog.archive,
                                   entry.discPath.empty() ? std::string() : entry.path});
  }
  return matches;
}

CatalogSearch SearchCatalogFile(const std::string& path, std::string_view pattern) {
  const std::string text = catalog_detail::ReadWholeFile(path);
  const size_t start = text.find_first_not_of(" \t\r\n");
  if (start == std::string::npos || text[start] == '{' || text[start] == '<') {
    const Catalog catalog = ParseCatalog(text, path);
    return CatalogSearch{catalog.archive, catalog.follows, FindInCatalog(catalog, pattern)};
  }
  const bool wildcard = pattern.find_first_of("*?[") != std::string_view::npos;
  const bool byName = pattern.find('/') == std::string_view::npos;
  return catalog_detail::SearchTsvCatalog(text, path, [&](std::string_view candidate) {
    return PathMatches(candidate, pattern, wildcard, byName);
  });
}

std::vector<CatalogMatch> MergedMatches(std::vector<CatalogSearch> searches) {
  // The newest round first: it knows where a renamed file is now.
  std::stable_sort(searches.begin(), searches.end(),
                   [](const CatalogSearch& a, const CatalogSearch& b) {
                     return a.follows.size() > b.follows.size();
                   });
  std::vector<CatalogMatch> matches;
  std::set<std::tuple<std::string, int32_t, std::string>> seen;
  for (CatalogSearch& search : searches) {
    for (CatalogMatch& match : search.matches) {
      // Each round lists what earlier discs hold again; a file on a disc is one answer.
      if (!seen.emplace(match.archive, match.disc, match.path).second) continue;
      matches.push_back(std::move(match));
    }
  }
  std::stable_sort(matches.begin(), matches.end(), [](const CatalogMatch& a, const CatalogMatch& b) {
    return std::tie(a.archive, a.disc, a.path) < std::tie(b.archive, b.disc, b.path);
  });
  return matches;
}

std::vector<CatalogMatch> FindInCatalogs(const std::vector<Catalog>& catalogs,
                                         std::string_view pattern) {
  std::vector<CatalogSearch> searches;
  searches.reserve(catalogs.size());
  for (const Catalog& catalog : catalogs) {
    searches.push_back(CatalogSearch{catalog.archive, catalog.follows, FindInCatalog(catalog, pattern)});
  }
  return MergedMatches(std::move(searches));
}

}  // namespace discsplit
