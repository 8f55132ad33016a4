/*
 * Chooses how a catalogue is written and read. Writing goes by a format, which can be found from a
 * file name; reading ignores the name and goes by the first character of the text that is not
 * white space. ReadCatalog loads the whole file and passes it to ParseCatalog, which hands it to
 * the parser for that format.
 */
#include <algorithm>
#include <optional>
#include <vector>

#include "catalog_internal.h"
#include "discsplit/catalog/catalog.h"
#include "discsplit/platform/ascii.h"
#include "discsplit/platform/file_contents.h"
#include "discsplit/platform/files.h"
#include "discsplit/platform/language.h"
#include "discsplit/platform/memory.h"

namespace discsplit {

namespace catalog_detail {

std::string ReaderText(std::string_view chinese, std::initializer_list<std::string_view> args) {
  return Arg(Tr("Catalog", chinese), args);
}

// Does not return: callers can treat it as the end of their parsing.
void FailToRead(const std::string& path, const std::string& what) {
  throw CatalogReadError(SystemText(ReaderText("不是目录清单：“%1”。%2", {ShownPath(path), what})));
}

// Upper case digits are refused, so a digest has one spelling and can be compared as text.
bool IsSha256(std::string_view text) {
  return text.size() == 64 && std::all_of(text.begin(), text.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

}  // namespace catalog_detail

std::optional<CatalogFormat> CatalogFormatNamed(std::string_view name) {
  if (EqualsIgnoringCase(name, "tsv")) return CatalogFormat::Tsv;
  if (EqualsIgnoringCase(name, "json")) return CatalogFormat::Json;
  if (EqualsIgnoringCase(name, "html") || EqualsIgnoringCase(name, "htm")) return CatalogFormat::Html;
  return std::nullopt;
}

std::optional<CatalogFormat> CatalogFormatFor(std::string_view fileName) {
  // The folders are cut off first, so a dot in one is not taken for an extension: "a.json/list"
  // gives nullopt, "a/list.old.TSV" gives Tsv.
  const size_t start = fileName.find_last_of("/\\");
  if (start != std::string_view::npos) fileName.remove_prefix(start + 1);
  const size_t dot = fileName.rfind('.');
  if (dot == std::string_view::npos) return std::nullopt;
  return CatalogFormatNamed(fileName.substr(dot + 1));
}

std::string CatalogText(const Catalog& catalog, CatalogFormat format) {
  switch (format) {
    case CatalogFormat::Json:
      return catalog_detail::JsonCatalog(catalog);
    case CatalogFormat::Html:
      return catalog_detail::HtmlCatalog(catalog);
    case CatalogFormat::Tsv:
      break;
  }
  // Outside the switch, so that each path returns a text, even for a value that is none of the
  // named formats.
  return catalog_detail::TsvCatalog(catalog);
}

namespace {

// The first byte that is not white space; 0 when there is none.
char FirstMark(std::string_view text) {
  size_t start = 0;
  while (start < text.size() && (text[start] == ' ' || text[start] == '\n' || text[start] == '\r' ||
                                 text[start] == '\t')) {
    ++start;
  }
  return start < text.size() ? text[start] : '\0';
}

}  // namespace

Catalog ParseCatalog(std::string_view text, const std::string& path) {
  const char mark = FirstMark(text);
  if (mark == '{') return catalog_detail::ParseJsonCatalog(text, path);
  // An HTML catalogue carries its data as JSON, so it is taken out and read by the same parser.
  // Empty text has mark 0 and goes to the TSV parser.
  if (mark == '<')
    return catalog_detail::ParseJsonCatalog(catalog_detail::HtmlCatalogData(text, path), path);
  return catalog_detail::ParseTsvCatalog(text, path);
}

namespace catalog_detail {
// Must agree with the choice in ParseCatalog: whatever is not sent to JSON or HTML there is TSV
// here.
bool IsTsvText(std::string_view text) {
  const char mark = FirstMark(text);
  return mark != '{' && mark != '<';
}
}  // namespace catalog_detail

namespace catalog_detail {

std::string ReadWholeFile(const std::string& path) {
  std::string text;
  // Grown piece by piece, a catalogue of many megabytes would be copied over and over.
  if (const std::optional<int64_t> size = FindFileSize(path); size && *size > 0) {
    // The size is only a hint for reserving: the text is appended as read, so a file of unknown or
    // changed size still comes out as long as what was read.
    text.reserve(static_cast<size_t>(*size));
    AdviseLargePages(text.data(), text.capacity());
  }
  std::vector<std::byte> buffer(size_t{1} << 20);
  ReadFileContents(path, buffer, [&](std::span<const std::byte> piece) {
    text.append(reinterpret_cast<const char*>(piece.data()), piece.size());
  });
  return text;
}

}  // namespace catalog_detail

Catalog ReadCatalog(const std::string& path) {
  return ParseCatalog(catalog_detail::ReadWholeFile(path), path);
}

}  // namespace discsplit
