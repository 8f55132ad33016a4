#pragma once
// Shared by the catalogue's builder, its formats and its readers.

#include <charconv>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

#include "discsplit/catalog/catalog.h"

namespace discsplit::catalog_detail {

// Sets each disc's counts from the roots and entries, adding a disc for each number they name
// that `catalog.discs` lacks and dropping disc 0; keeps the plan's figures of those it has.
void CountDiscs(Catalog& catalog);

// A text of the catalogue's readers in the run's language (UTF-8); i18n/discsplit_en.ts holds
// its English under "Catalog".
[[nodiscard]] std::string ReaderText(std::string_view chinese,
                                     std::initializer_list<std::string_view> args = {});

// Throws CatalogReadError: 'Not a catalogue: "<path>". <what>'.
[[noreturn]] void FailToRead(const std::string& path, const std::string& what);

[[nodiscard]] bool IsSha256(std::string_view text);

// Whether path `a` comes before `b` in a catalogue: '/' before every other byte, so that "a/x"
// comes right after "a" and before "a b".
[[nodiscard]] bool PathBefore(std::string_view a, std::string_view b);

// A whole number in plain decimal digits, a '-' allowed in front.
template <typename T>
[[nodiscard]] bool ParseWhole(std::string_view text, T& value) {
  if (text.empty() || text.front() == '+') return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

// The whole text of the file `path`; throws FileReadError.
[[nodiscard]] std::string ReadWholeFile(const std::string& path);
// Whether ParseCatalog reads `text` as TSV (not JSON, not HTML).
[[nodiscard]] bool IsTsvText(std::string_view text);
// Lines above the header: "#archive", then its id, and "#follows" with each catalogue's name.
constexpr std::string_view ArchiveMark = "#archive\t";
constexpr std::string_view FollowsMark = "#follows\t";
// The fields a row of a TSV catalogue has under `header`; 0 when it is no header.
[[nodiscard]] size_t TsvFieldCount(std::string_view header);

// Each format, written and read.
[[nodiscard]] std::string TsvCatalog(const Catalog& catalog);
[[nodiscard]] Catalog ParseTsvCatalog(std::string_view text, const std::string& path);
// Searches a TSV catalogue as it reads it: `matches` says whether a path matches; only the
// lines whose path (or path on the disc) matches are read whole.
[[nodiscard]] CatalogSearch SearchTsvCatalog(
    std::string_view text, const std::string& path,
    const std::function<bool(std::string_view)>& matches);
[[nodiscard]] std::string JsonCatalog(const Catalog& catalog);
[[nodiscard]] Catalog ParseJsonCatalog(std::string_view text, const std::string& path);
[[nodiscard]] std::string HtmlCatalog(const Catalog& catalog);
// The id of the script element in which the HTML index carries the catalogue as JSON.
inline constexpr std::string_view HtmlDataId = "discsplit-catalogue";
// That JSON, out of an HTML index; throws CatalogReadError when it has none.
[[nodiscard]] std::string HtmlCatalogData(std::string_view text, const std::string& path);

}  // namespace discsplit::catalog_detail
