#include <algorithm>
#include <vector>

#include "catalog_internal.h"
#include "discsplit/catalog/catalog.h"
#include "discsplit/platform/text_out.h"

namespace discsplit::catalog_detail {
namespace {

constexpr std::string_view TsvHeader = "disc\tpath\tsize\tmodified\tsha256\tlink";
// With parts of files too big for one disc: where each part belongs.
constexpr std::string_view TsvHeaderWithParts = "disc\tpath\tsize\tmodified\tsha256\tlink\tpart of\toffset";
// Written before links were told apart from files: every link an empty file.
constexpr std::string_view TsvHeaderWithoutLinks = "disc\tpath\tsize\tmodified\tsha256";

}  // namespace

std::string TsvCatalog(const Catalog& catalog) {
  const bool parts = std::any_of(catalog.entries.begin(), catalog.entries.end(),
                                 [](const CatalogEntry& entry) { return !entry.partOf.empty(); });
  std::string out(parts ? TsvHeaderWithParts : TsvHeader);
  out += '\n';
  for (const CatalogEntry& entry : catalog.entries) {
    out += std::to_string(entry.disc);
    out += '\t';
    AppendTsvEscaped(out, entry.path);
    if (entry.isFolder) out += '/';
    out += '\t';
    out += std::to_string(entry.size);
    out += '\t';
    out += IsoTime(entry.mtime);
    out += '\t';
    out += entry.sha256;
    out += '\t';
    if (entry.isLink) AppendTsvEscaped(out, entry.linkTarget);
    if (parts) {
      out += '\t';
      AppendTsvEscaped(out, entry.partOf);
      out += '\t';
      if (!entry.partOf.empty()) out += std::to_string(entry.partOffset);
    }
    out += '\n';
  }
  return out;
}

Catalog ParseTsvCatalog(std::string_view text, const std::string& path) {
  Catalog catalog;
  size_t lineNumber = 0;
  size_t fieldCount = 0;
  bool anyChecksum = false;
  while (!text.empty()) {
    ++lineNumber;
    const size_t newline = text.find('\n');
    std::string_view line = text.substr(0, newline);
    text = newline == std::string_view::npos ? std::string_view() : text.substr(newline + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const auto fail = [&](const std::string& what) {
      FailToRead(path, ReaderText("第 %1 行：%2。", {std::to_string(lineNumber), what}));
    };
    if (lineNumber == 1) {
      if (line == TsvHeaderWithParts) {
        fieldCount = 8;
      } else if (line == TsvHeader) {
        fieldCount = 6;
      } else if (line == TsvHeaderWithoutLinks) {
        fieldCount = 5;
        catalog.linksKnown = false;
      } else {
        fail(ReaderText("表头不是“disc, path, size, modified, sha256, link”"));
      }
      continue;
    }
    if (line.empty()) continue;
    std::vector<std::string_view> fields;
    for (size_t start = 0;;) {
      const size_t tab = line.find('\t', start);
      fields.push_back(line.substr(start, tab - start));
      if (tab == std::string_view::npos) break;
      start = tab + 1;
    }
    if (fields.size() != fieldCount) {
      fail(ReaderText("应有 %1 个字段，实有 %2 个",
                      {std::to_string(fieldCount), std::to_string(fields.size())}));
    }
    CatalogEntry entry;
    if (!ParseWhole(fields[0], entry.disc) || entry.disc < 0) fail(ReaderText("盘号不是数字"));
    if (!UnescapeTsv(fields[1], entry.path)) fail(ReaderText("路径中有残缺的转义"));
    if (!entry.path.empty() && entry.path.back() == '/') {
      entry.isFolder = true;
      entry.path.pop_back();
    }
    if (entry.path.empty()) fail(ReaderText("路径为空"));
    if (!ParseWhole(fields[2], entry.size) || entry.size < 0) fail(ReaderText("大小不是数字"));
    const std::optional<int64_t> mtime = ParseIsoTime(fields[3]);
    if (!mtime) fail(ReaderText("时间不像 2019-05-01T10:00:00Z"));
    entry.mtime = *mtime;
    if (!fields[4].empty() && !IsSha256(fields[4])) {
      fail(ReaderText("SHA-256 不是 64 个十六进制数字"));
    }
    entry.sha256 = fields[4];
    if (fieldCount == 8 && !fields[6].empty()) {
      if (!UnescapeTsv(fields[6], entry.partOf)) fail(ReaderText("所属文件的路径中有残缺的转义"));
      if (!ParseWhole(fields[7], entry.partOffset) || entry.partOffset < 0)
        fail(ReaderText("部分的位置不是数字"));
    }
    if (fieldCount >= 6 && !fields[5].empty()) {
      if (!UnescapeTsv(fields[5], entry.linkTarget)) fail(ReaderText("链接目标中有残缺的转义"));
      if (entry.isFolder) fail(ReaderText("目录不能同时是链接"));
      entry.isLink = true;
    }
    anyChecksum = anyChecksum || !entry.sha256.empty();
    catalog.entries.push_back(std::move(entry));
  }
  if (lineNumber == 0) FailToRead(path, ReaderText("文件是空的。"));
  catalog.checksums = anyChecksum;
  std::sort(catalog.entries.begin(), catalog.entries.end(), CatalogOrder);
  CountDiscs(catalog);
  return catalog;
}

}  // namespace discsplit::catalog_detail
