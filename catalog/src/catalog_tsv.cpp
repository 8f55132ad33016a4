/*
 * Writes a catalogue as tab-separated text, reads it back whole, and searches it without building
 * an entry for each row. The text holds optional mark lines, one header and then a row per entry;
 * the header fixes how many fields a row has. The folder and the too-big list are not written, and
 * ParseTsvCatalog works out the checksum flag, the order and the disc counts from the rows.
 * SearchTsvCatalog has a quick path for two of the headers; it leaves other texts, and the naming
 * of a broken line it comes upon, to ParseTsvCatalog.
 */
#include <algorithm>
#include <array>
#include <vector>

#include "catalog_internal.h"
#include "discsplit/catalog/catalog.h"
#include "discsplit/platform/text_out.h"

namespace discsplit::catalog_detail {
namespace {

// Headers are compared byte for byte, so a changed column name makes files already written
// unreadable unless the old header is kept as a constant of its own.
constexpr std::string_view TsvHeader = "disc\tpath\tsize\tmodified\tsha256\tlink\ton_disc";
// With parts of files too big for one disc: the whole file's path and the part's offset in it.
constexpr std::string_view TsvHeaderWithParts =
    "disc\tpath\tsize\tmodified\tsha256\tlink\ton_disc\tpart of\toffset";
// Before archives: no lines of the archive above the header, no path on the disc.
constexpr std::string_view TsvHeaderWithoutArchive = "disc\tpath\tsize\tmodified\tsha256\tlink";
// Written before links were told apart from files: every link an empty file.
constexpr std::string_view TsvHeaderWithoutLinks = "disc\tpath\tsize\tmodified\tsha256";

}  // namespace

// Matches the whole line, so the line ending must be off already: a header with '\r' still on it
// gives 0. The same numbers stand in ParseTsvCatalog and have to stay in step.
size_t TsvFieldCount(std::string_view header) {
  if (header == TsvHeaderWithParts) return 9;
  if (header == TsvHeader) return 7;
  if (header == TsvHeaderWithoutArchive) return 6;
  if (header == TsvHeaderWithoutLinks) return 5;
  return 0;
}

std::string TsvCatalog(const Catalog& catalog) {
  std::string out;
  if (!catalog.archive.empty()) {
    out += ArchiveMark;
    AppendTsvEscaped(out, catalog.archive);
    out += '\n';
  }
  for (const std::string& name : catalog.follows) {
    out += FollowsMark;
    AppendTsvEscaped(out, name);
    out += '\n';
  }
  // One entry that is a part gives the whole file the nine-column header, because each row must
  // have as many fields as the header says.
  const bool parts = std::any_of(catalog.entries.begin(), catalog.entries.end(),
                                 [](const CatalogEntry& entry) { return !entry.partOf.empty(); });
  out += parts ? TsvHeaderWithParts : TsvHeader;
  out += '\n';
  for (const CatalogEntry& entry : catalog.entries) {
    out += std::to_string(entry.disc);
    out += '\t';
    AppendTsvEscaped(out, entry.path);
    // There is no column for the type: a trailing '/' is what marks a folder, and the reader takes
    // it off again.
    if (entry.isFolder) out += '/';
    out += '\t';
    out += std::to_string(entry.size);
    out += '\t';
    out += IsoTime(entry.mtime);
    out += '\t';
    out += entry.sha256;
    out += '\t';
    // The tabs around this field are written for each entry. A field with text in it is how the
    // reader knows a link.
    if (entry.isLink) AppendTsvEscaped(out, entry.linkTarget);
    out += '\t';
    // Blank when the entry has no separate path on the disc; the reader then leaves discPath
    // empty.
    if (!entry.discPath.empty()) {
      AppendTsvEscaped(out, entry.discPath);
      if (entry.isFolder) out += '/';
    }
    if (parts) {
      out += '\t';
      AppendTsvEscaped(out, entry.partOf);
      out += '\t';
      // Left blank for an entry that is not a part, so that it does not look like a part at offset
      // 0.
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
  bool headerRead = false;
  std::vector<std::string_view> fields;
  bool anyChecksum = false;
  // A row a line: growing by doubling would move every entry of a large catalogue again and again.
  catalog.entries.reserve(static_cast<size_t>(std::count(text.begin(), text.end(), '\n')));
  while (!text.empty()) {
    ++lineNumber;
    const size_t newline = text.find('\n');
    // Without a newline the length is npos, which substr cuts to what is left, so a last line with
    // no line ending is still read.
    std::string_view line = text.substr(0, newline);
    text = newline == std::string_view::npos ? std::string_view() : text.substr(newline + 1);
    // Accepts files whose lines end in CRLF; otherwise the '\r' would stick to the header or to
    // the last field.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // Does not return, because FailToRead throws; the code after each call relies on that, as
    // where *mtime is read.
    const auto fail = [&](const std::string& what) {
      FailToRead(path, ReaderText("第 %1 行：%2。", {std::to_string(lineNumber), what}));
    };
    if (!headerRead) {
      const bool archive = line.starts_with(ArchiveMark);
      // Marks count only above the header. Below it such a line is split as a row like the others.
      if (archive || line.starts_with(FollowsMark)) {
        std::string value;
        if (!UnescapeTsv(line.substr(archive ? ArchiveMark.size() : FollowsMark.size()), value)) {
          fail(ReaderText("路径中有残缺的转义"));
        }
        if (archive) {
          catalog.archive = std::move(value);
        } else {
          catalog.follows.push_back(std::move(value));
        }
        continue;
      }
      headerRead = true;
      if (line == TsvHeaderWithParts) {
        fieldCount = 9;
      } else if (line == TsvHeader) {
        fieldCount = 7;
      } else if (line == TsvHeaderWithoutArchive) {
        fieldCount = 6;
      } else if (line == TsvHeaderWithoutLinks) {
        fieldCount = 5;
        // With five columns there is nowhere to note a link, so the catalogue has to say that
        // links are unknown.
        catalog.linksKnown = false;
      } else {
        fail(ReaderText("表头不是“disc, path, size, modified, sha256, link, on_disc”"));
      }
      continue;
    }
    // Blank lines are skipped only below the header; one above it is taken for the header and
    // refused.
    if (line.empty()) continue;
    fields.clear();
    for (size_t start = 0;;) {
      const size_t tab = line.find('\t', start);
      // For the last field tab is npos, and the oversized length is cut to the end of the line.
      // "1\ta\t" gives three fields: "1", "a" and an empty one.
      fields.push_back(line.substr(start, tab - start));
      if (tab == std::string_view::npos) break;
      start = tab + 1;
    }
    if (fields.size() != fieldCount) {
      fail(ReaderText("应有 %1 个字段，实有 %2 个",
                      {std::to_string(fieldCount), std::to_string(fields.size())}));
    }
    CatalogEntry entry;
    // ParseWhole lets a minus sign through, hence the separate test; a number too large for the
    // field's type fails inside ParseWhole.
    if (!ParseWhole(fields[0], entry.disc) || entry.disc < 0) fail(ReaderText("盘号不是数字"));
    if (!UnescapeTsv(fields[1], entry.path)) fail(ReaderText("路径中有残缺的转义"));
    // The slash comes off before the test for an empty path, so a path of just "/" is refused as
    // well.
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
    // The count is tested first because a five-field row has no fields[5].
    if (fieldCount >= 6 && !fields[5].empty()) {
      if (!UnescapeTsv(fields[5], entry.linkTarget)) fail(ReaderText("链接目标中有残缺的转义"));
      if (entry.isFolder) fail(ReaderText("目录不能同时是链接"));
      entry.isLink = true;
    }
    // The offset is read only when the owning file is named; in other rows of a nine-column file
    // it is not looked at.
    if (fieldCount == 9 && !fields[7].empty()) {
      if (!UnescapeTsv(fields[7], entry.partOf)) fail(ReaderText("所属文件的路径中有残缺的转义"));
      if (!ParseWhole(fields[8], entry.partOffset) || entry.partOffset < 0)
        fail(ReaderText("部分的位置不是数字"));
    }
    if (fieldCount >= 7 && !fields[6].empty()) {
      if (!UnescapeTsv(fields[6], entry.discPath)) fail(ReaderText("路径中有残缺的转义"));
      if (entry.isFolder && entry.discPath.ends_with('/')) entry.discPath.pop_back();
    }
    // The file does not say whether checksums were made, so one row with a digest is enough to set
    // the flag.
    anyChecksum = anyChecksum || !entry.sha256.empty();
    catalog.entries.push_back(std::move(entry));
  }
  if (lineNumber == 0) FailToRead(path, ReaderText("文件是空的。"));
  // Reached when the text held mark lines and nothing else; the number reported is that of the
  // last line.
  if (!headerRead) {
    FailToRead(path, ReaderText("第 %1 行：%2。",
                                {std::to_string(lineNumber),
                                 ReaderText("表头不是“disc, path, size, modified, sha256, link, on_disc”")}));
  }
  catalog.checksums = anyChecksum;
  // As written, a catalogue is in order already; only one put together by hand needs the sort.
  if (!std::is_sorted(catalog.entries.begin(), catalog.entries.end(), CatalogOrder))
    std::sort(catalog.entries.begin(), catalog.entries.end(), CatalogOrder);
  // TSV has no table of discs, so they are made from the entries, which must all be in place by
  // now.
  CountDiscs(catalog);
  return catalog;
}

CatalogSearch SearchTsvCatalog(std::string_view text, const std::string& path,
                               const std::function<bool(std::string_view)>& matches) {
  CatalogSearch search;
  // The archive's lines and the header, read as the whole reader reads them.
  size_t headerEnd = 0;
  size_t fieldCount = 0;
  for (size_t start = 0; start < text.size();) {
    const size_t newline = std::min(text.find('\n', start), text.size());
    std::string_view line = text.substr(start, newline - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    start = newline + 1;
    if (line.starts_with(ArchiveMark) || line.starts_with(FollowsMark)) continue;
    // The five-column and nine-column headers give 0 here too, so catalogues with parts are read
    // whole.
    fieldCount = line == TsvHeader ? 7 : line == TsvHeaderWithoutArchive ? 6 : 0;
    headerEnd = start;
    break;
  }
  if (fieldCount == 0) {
    // Anything else (an old catalogue, or none) is for the whole reader to read or refuse.
    const Catalog catalog = ParseTsvCatalog(text, path);
    search.archive = catalog.archive;
    search.follows = catalog.follows;
    for (const CatalogEntry& entry : catalog.entries) {
      if (entry.isFolder) continue;
      if (matches(entry.path) || (!entry.discPath.empty() && matches(entry.discPath))) {
        // The match carries the path on the disc; the entry's current path is added only when the
        // disc has it under another one. The quick path below fills its matches the same way.
        search.matches.push_back(CatalogMatch{entry.disc, entry.PathOnDisc(), entry.size,
                                              catalog.archive,
                                              entry.discPath.empty() ? std::string() : entry.path});
      }
    }
    return search;
  }
  // Just the mark lines and the header are parsed, which checks and unescapes them without reading
  // a row.
  const Catalog head = ParseTsvCatalog(text.substr(0, headerEnd), path);
  search.archive = head.archive;
  search.follows = head.follows;
  std::string unescaped;
  std::string unescapedOnDisc;
  std::array<std::string_view, 7> fields;
  for (size_t start = headerEnd; start < text.size();) {
    const size_t newline = std::min(text.find('\n', start), text.size());
    std::string_view line = text.substr(start, newline - start);
    start = newline + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) continue;
    size_t count = 0;
    for (size_t at = 0;; ++count) {
      const size_t tab = line.find('\t', at);
      // Fields beyond the seventh are counted but not stored, so an overlong row cannot write past
      // the array and still fails the count.
      if (count < fields.size()) fields[count] = line.substr(at, tab - at);
      if (tab == std::string_view::npos) break;
      at = tab + 1;
    }
    // The loop leaves count at the index of the last field; this makes it the number of fields.
    ++count;
    std::string_view entryPath = fields[1];
    if (count != fieldCount || entryPath.ends_with('/')) {
      if (count == fieldCount) continue;  // a folder
      // A broken line: the whole reader names it.
      (void)ParseTsvCatalog(text, path);
    }
    // Most of the saving is here: a path without a backslash is matched in place, with no copy. An
    // unescaped one lives in a buffer that the next such row overwrites, so a match must copy it.
    if (entryPath.find('\\') != std::string_view::npos) {
      if (!UnescapeTsv(entryPath, unescaped)) (void)ParseTsvCatalog(text, path);
      entryPath = unescaped;
    }
    std::string_view onDisc = fieldCount == 7 ? fields[6] : std::string_view();
    if (onDisc.find('\\') != std::string_view::npos) {
      // Needs a buffer of its own, since entryPath may still point into the other one.
      if (!UnescapeTsv(onDisc, unescapedOnDisc)) (void)ParseTsvCatalog(text, path);
      onDisc = unescapedOnDisc;
    }
    // An empty path on the disc is not offered to `matches`, because a pattern such as "*" would
    // accept it.
    if (!matches(entryPath) && (onDisc.empty() || !matches(onDisc))) continue;
    CatalogMatch match;
    // Numbers are parsed only for rows that matched. On a failure the whole reader starts from the
    // top, so the line it names may be an earlier bad one that was passed over here.
    if (!ParseWhole(fields[0], match.disc) || !ParseWhole(fields[2], match.size)) {
      (void)ParseTsvCatalog(text, path);
    }
    match.path = onDisc.empty() ? std::string(entryPath) : std::string(onDisc);
    match.archive = search.archive;
    if (!onDisc.empty()) match.nowAt = entryPath;
    search.matches.push_back(std::move(match));
  }
  // In catalogue order, as the whole reader gives them.
  std::stable_sort(search.matches.begin(), search.matches.end(),
                   [](const CatalogMatch& a, const CatalogMatch& b) { return a.disc < b.disc; });
  return search;
}

}  // namespace discsplit::catalog_detail
