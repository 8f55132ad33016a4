#include <algorithm>
#include <map>

#include "catalog_internal.h"
#include "discsplit/catalog/catalog.h"
#include "discsplit/planning/move_script.h"
#include "discsplit/platform/figures.h"
#include "discsplit/platform/language.h"
#include "discsplit/platform/text_out.h"

namespace discsplit {
namespace {

// A text of the index in the run's language; i18n/discsplit_en.ts holds its English under
// "CatalogIndex". Texts for one and for many share their Chinese.
std::string Text(std::string_view chinese, std::initializer_list<std::string_view> args = {}) {
  return Arg(Tr("CatalogIndex", chinese), args);
}

std::string Counted(std::string_view chinese, int64_t count, const std::string& shown) {
  return Arg(Tr("CatalogIndex", chinese, count == 1 ? "one" : "many"), {shown});
}

// A disc section shows its files at once up to this many; a bigger one opens on a click, so
// that an index of a hundred thousand files still opens quickly.
constexpr int64_t OpenFilesLimit = 300;

// The name as the terminal listing shows it (bytes that are not UTF-8 and control characters as
// "\xHH"), then made safe for HTML text and attribute values.
void AppendHtml(std::string& out, std::string_view name) {
  for (const char c : ShownName(name)) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
}

std::string Html(std::string_view name) {
  std::string out;
  AppendHtml(out, name);
  return out;
}

std::string Bytes(int64_t bytes) { return FormatSize(bytes, SizeUnits::Binary); }

// 1234567 → "1 234 567", with thin no-break spaces.
std::string Grouped(int64_t value) { return GroupDigits(value, "\u202F"); }

// The share of the disc in use, 0 to 100 and more; none when the capacity is not known.
std::optional<double> Fill(const CatalogDisc& disc) {
  if (disc.capacity <= 0) return std::nullopt;
  return 100.0 * static_cast<double>(disc.used) / static_cast<double>(disc.capacity);
}

void AppendBar(std::string& out, const CatalogDisc& disc) {
  const std::optional<double> fill = Fill(disc);
  if (!fill) {
    out += "<span class=\"bar none\"></span>";
    return;
  }
  const char* level = *fill > 100.0 ? "over" : *fill >= 90.0 ? "full" : "ok";
  out += "<span class=\"bar\"><span class=\"";
  out += level;
  out += "\" style=\"width:";
  const int tenths = static_cast<int>(std::clamp(*fill, 0.0, 100.0) * 10.0);
  out += std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
  out += "%\"></span></span>";
}

// The unit of a disc's figures as the plan named it ("KB", "sectors"), in the run's language.
std::string UnitText(const std::string& unit) {
  if (unit == "sectors") return Text("扇区");
  return Html(unit);
}

std::string FillText(const CatalogDisc& disc) {
  const std::optional<double> fill = Fill(disc);
  if (!fill) return "";
  std::string percent = std::to_string(static_cast<int>(*fill + 0.5));
  return Text("%1 / %2 %3（%4\u00A0%）",
              {Grouped(disc.used), Grouped(disc.capacity), UnitText(disc.unit), percent});
}

constexpr std::string_view Style = R"(
:root{--ink:#1f2933;--muted:#667085;--line:#e4e7ec;--bg:#f6f7f9;--card:#fff;--accent:#2f6fde;
--ok:#2e9d5b;--full:#e0a100;--over:#d64545}
*{box-sizing:border-box}
body{margin:0;padding:28px 36px;background:var(--bg);color:var(--ink);
font:14px/1.45 system-ui,-apple-system,"Segoe UI","Noto Sans","Noto Sans CJK SC","WenQuanYi Micro Hei","Microsoft YaHei",sans-serif}
h1{font-size:22px;margin:0 0 4px}
h1 .folder{font-family:ui-monospace,"DejaVu Sans Mono",Consolas,monospace;font-size:18px;color:var(--accent);word-break:break-all}
h2{font-size:16px;margin:26px 0 10px}
.meta{color:var(--muted);margin:0 0 18px}
.card{background:var(--card);border:1px solid var(--line);border-radius:10px;box-shadow:0 1px 2px rgba(16,24,40,.05)}
table{border-collapse:collapse;width:100%}
table.files{table-layout:fixed}
col.size{width:110px}col.time{width:180px}col.sha{width:210px}
th,td{text-align:left;padding:6px 12px;border-bottom:1px solid var(--line);vertical-align:top}
th{font-weight:600;color:var(--muted);font-size:12px;text-transform:uppercase;letter-spacing:.03em;background:#fafbfc}
tr:last-child td{border-bottom:0}
td.num,th.num{text-align:right;white-space:nowrap;font-variant-numeric:tabular-nums}
td.path{font-family:ui-monospace,"DejaVu Sans Mono",Consolas,"WenQuanYi Micro Hei",monospace;font-size:13px;word-break:break-all}
table.files td:nth-child(1){font-family:ui-monospace,"DejaVu Sans Mono",Consolas,"WenQuanYi Micro Hei",monospace;font-size:13px;word-break:break-all}
table.files td i{font-style:normal;color:var(--muted)}
table.files tr.f td:nth-child(1){color:var(--muted)}
table.files td:nth-child(2){text-align:right;white-space:nowrap;font-variant-numeric:tabular-nums}
table.files td:nth-child(3){white-space:nowrap;color:var(--muted);font-variant-numeric:tabular-nums}
table.files td:nth-child(4){font-family:ui-monospace,"DejaVu Sans Mono",Consolas,monospace;font-size:12px;color:var(--muted);white-space:nowrap;overflow:hidden;text-overflow:ellipsis}
.bar{display:inline-block;width:160px;height:10px;border-radius:5px;background:#e9edf3;overflow:hidden;vertical-align:middle}
.bar.none{background:repeating-linear-gradient(45deg,#eef0f3 0 4px,#f7f8fa 4px 8px)}
.bar>span{display:block;height:100%;border-radius:5px}
.bar .ok{background:var(--ok)}.bar .full{background:var(--full)}.bar .over{background:var(--over)}
section.disc{margin:14px 0}
details>summary{cursor:pointer;list-style:none;padding:12px 16px;display:flex;gap:14px;align-items:center;flex-wrap:wrap}
details>summary::-webkit-details-marker{display:none}
details>summary::before{content:"\25B8";color:var(--muted);width:10px}
details[open]>summary::before{content:"\25BE"}
details[open]>summary{border-bottom:1px solid var(--line)}
.disc-no{font-weight:700;font-size:15px}
.figure{color:var(--muted)}
.roots{padding:10px 16px;border-bottom:1px solid var(--line);color:var(--muted)}
.roots code{font-family:ui-monospace,"DejaVu Sans Mono",Consolas,monospace;color:var(--ink);background:#f1f3f6;border-radius:4px;padding:1px 6px;margin:2px 4px 2px 0;display:inline-block;word-break:break-all}
.toobig td.path{color:var(--over)}
.empty{padding:12px 16px;color:var(--muted)}
footer{margin-top:28px;color:var(--muted);font-size:12px}
)";

void AppendFileRows(std::string& out, const std::vector<const CatalogEntry*>& entries,
                    bool checksums, bool onDisc) {
  // Fixed columns: every disc's table lines up, and a long table is laid out without
  // measuring every row first.
  out += "<table class=\"files\"><colgroup><col><col class=\"size\"><col class=\"time\">";
  if (checksums) out += "<col class=\"sha\">";
  out += "</colgroup><thead><tr><th>";
  out += onDisc ? Text("盘上路径") : Text("路径");
  out += "</th><th class=\"num\">" + Text("大小") + "</th><th>" + Text("修改时间（UTC）") + "</th>";
  if (checksums) out += "<th>SHA-256</th>";
  out += "</tr></thead><tbody>\n";
  // Rows as short as HTML allows (the cells' end tags left out, styles by column), since an
  // index of a hundred thousand files is mostly rows.
  for (const CatalogEntry* entry : entries) {
    out += entry->isFolder ? "<tr class=f><td>" : "<tr><td>";
    const size_t slash = entry->path.rfind('/');
    if (slash != std::string::npos) {
      out += "<i>";
      AppendHtml(out, std::string_view(entry->path).substr(0, slash + 1));
      out += "</i>";
    }
    AppendHtml(out, slash == std::string::npos ? std::string_view(entry->path)
                                               : std::string_view(entry->path).substr(slash + 1));
    if (entry->isFolder) out += "/";
    if (entry->isLink) {
      out += " <i>\u2192 ";
      AppendHtml(out, entry->linkTarget);
      out += "</i>";
    }
    if (!entry->discPath.empty()) {
      out += " <i>";
      out += Text("（盘上为 %1）", {Html(entry->discPath)});
      out += "</i>";
    }
    out += "<td>";
    if (entry->isLink) {
      out += Text("链接");
    } else if (!entry->isFolder) {
      out += Bytes(entry->size);
    }
    out += "<td>";
    std::string time = IsoTime(entry->mtime);
    time[10] = ' ';
    time.pop_back();
    out += time;
    if (checksums) {
      out += "<td>";  // whole, to copy; cut short on screen
      out += entry->sha256;
    }
    out += "\n";
  }
  out += "</tbody></table>\n";
}

}  // namespace

namespace catalog_detail {

std::string HtmlCatalogData(std::string_view text, const std::string& path) {
  const std::string open = std::string("<script type=\"application/json\" id=\"") +
                           std::string(HtmlDataId) + "\">";
  const size_t start = text.find(open);
  const size_t end = start == std::string_view::npos ? start : text.find("</script>", start);
  if (end == std::string_view::npos) {
    FailToRead(path, ReaderText("这个 HTML 索引不含目录清单的数据。"));
  }
  return std::string(text.substr(start + open.size(), end - start - open.size()));
}

std::string HtmlCatalog(const Catalog& catalog) {
  std::map<int32_t, std::vector<const CatalogEntry*>> byDisc;
  int64_t files = 0;
  int64_t bytes = 0;
  for (const CatalogEntry& entry : catalog.entries) {
    byDisc[entry.disc].push_back(&entry);
    if (!entry.isFolder) {
      ++files;
      bytes += entry.size;
    }
  }
  std::map<int32_t, std::vector<const CatalogRoot*>> rootsByDisc;
  for (const CatalogRoot& root : catalog.roots) rootsByDisc[root.disc].push_back(&root);

  std::string out;
  out.reserve(256 * catalog.entries.size() + 8192);
  const std::string folder = Html(catalog.folder);
  out += "<!DOCTYPE html>\n<html lang=\"";
  out += CurrentLanguage() == Language::English ? "en" : "zh-CN";
  out += "\">\n<head>\n<meta charset=\"utf-8\">\n"
         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>";
  out += Text("%1 的目录清单", {folder});
  out += "</title>\n<style>";
  out += Style;
  out += "</style>\n</head>\n<body>\n<header>\n<h1>";
  out += Text("%1 的目录清单", {"<span class=\"folder\">" + folder + "</span>"});
  out += "</h1>\n<p class=\"meta\">";
  const auto discCount = static_cast<int64_t>(catalog.discs.size());
  out += Counted("%1 张光盘", discCount, std::to_string(discCount));
  out += " \u00B7 " + Counted("%1 个文件", files, Grouped(files));
  out += " \u00B7 " + Bytes(bytes);
  out += " \u00B7 " + (catalog.checksums ? Text("附 SHA-256 校验和") : Text("没有校验和"));
  out += "</p>\n</header>\n";

  // The overview: one row a disc.
  out += "<div class=\"card\"><table><thead><tr><th>" + Text("光盘") + "</th><th>" +
         Text("占用") + "</th><th></th><th class=\"num\">" + Text("项数") +
         "</th><th class=\"num\">" + Text("文件数") + "</th><th class=\"num\">" + Text("大小") +
         "</th></tr></thead><tbody>\n";
  for (const CatalogDisc& disc : catalog.discs) {
    out += "<tr><td><a href=\"#disc-" + DiscFolderName(disc.number) + "\">" + DiscFolderName(disc.number) +
           "</a></td><td>";
    AppendBar(out, disc);
    out += "</td><td class=\"figure\">" + FillText(disc) + "</td><td class=\"num\">" +
           Grouped(disc.entries) + "</td><td class=\"num\">" + Grouped(disc.files) +
           "</td><td class=\"num\">" + Bytes(disc.bytes) + "</td></tr>\n";
  }
  out += "</tbody></table></div>\n";

  const auto section = [&](const std::string& id, const std::string& title,
                           const std::string& figures, const CatalogDisc* disc,
                           const std::vector<const CatalogEntry*>& entries,
                           const std::vector<const CatalogRoot*>& roots) {
    int64_t fileCount = 0;
    for (const CatalogEntry* entry : entries) fileCount += entry->isFolder ? 0 : 1;
    out += "<section class=\"disc card\" id=\"" + id + "\"><details";
    if (fileCount <= OpenFilesLimit) out += " open";
    out += "><summary><span class=\"disc-no\">" + title + "</span>";
    if (disc != nullptr) AppendBar(out, *disc);
    out += "<span class=\"figure\">" + figures + "</span></summary>\n";
    if (!roots.empty()) {
      out += "<div class=\"roots\">" + Text("各项：");
      for (const CatalogRoot* root : roots) {
        out += "<code>";
        AppendHtml(out, root->relativePath);
        out += "</code>";
      }
      out += "</div>\n";
    }
    if (entries.empty()) {
      out += "<div class=\"empty\">" + Text("空。") + "</div>\n";
    } else {
      AppendFileRows(out, entries, catalog.checksums, disc != nullptr);
    }
    out += "</details></section>\n";
  };

  out += "<h2>" + Text("各张光盘") + "</h2>\n";
  static const std::vector<const CatalogEntry*> None;
  static const std::vector<const CatalogRoot*> NoRoots;
  for (const CatalogDisc& disc : catalog.discs) {
    std::string figures = FillText(disc);
    if (!figures.empty()) figures += " \u00B7 ";
    figures += Counted("%1 项", disc.entries, Grouped(disc.entries)) + " \u00B7 " +
               Counted("%1 个文件", disc.files, Grouped(disc.files)) + " \u00B7 " +
               Bytes(disc.bytes);
    const auto entries = byDisc.find(disc.number);
    const auto roots = rootsByDisc.find(disc.number);
    section("disc-" + DiscFolderName(disc.number), Text("光盘 %1", {DiscFolderName(disc.number)}), figures,
            &disc,
            entries == byDisc.end() ? None : entries->second,
            roots == rootsByDisc.end() ? NoRoots : roots->second);
  }

  if (const auto off = byDisc.find(0); off != byDisc.end()) {
    int64_t offFiles = 0;
    for (const CatalogEntry* entry : off->second) offFiles += entry->isFolder ? 0 : 1;
    out += "<h2>" + Text("不在任何光盘上") + "</h2>\n";
    section("disc-none", Text("不在任何光盘上"), Counted("%1 个文件", offFiles, Grouped(offFiles)),
            nullptr, off->second, NoRoots);
  }

  if (!catalog.tooBig.empty()) {
    out += "<h2>" + Text("放不进任何一张光盘") +
           "</h2>\n<div class=\"card toobig\"><table><thead><tr><th>" + Text("项") +
           "</th><th class=\"num\">" + Text("大小") + "</th></tr></thead><tbody>\n";
    for (const std::string& path : catalog.tooBig) {
      int64_t size = 0;
      for (const CatalogEntry& entry : catalog.entries) {
        if (!entry.isFolder &&
            (entry.path == path || (entry.path.size() > path.size() &&
                                    entry.path.compare(0, path.size(), path) == 0 &&
                                    entry.path[path.size()] == '/'))) {
          size += entry.size;
        }
      }
      out += "<tr><td class=\"path\">";
      AppendHtml(out, path);
      out += "</td><td class=\"num\">" + Bytes(size) + "</td></tr>\n";
    }
    out += "</tbody></table></div>\n";
  }
  out += "<footer>" + Text("由 discsplit 生成。不是 UTF-8 的名称中，其余字节显示为 \\xHH。") +
         "</footer>\n";
  // The whole catalogue as its JSON, for find to read back; every '<' is escaped, so nothing in
  // it can end the script or start a comment.
  out += "<script type=\"application/json\" id=\"";
  out += HtmlDataId;
  out += "\">\n";
  for (const char c : JsonCatalog(catalog)) {
    if (c == '<') {
      out += "\\u003c";
    } else {
      out += c;
    }
  }
  out += "</script>\n</body>\n</html>\n";
  return out;
}

}  // namespace catalog_detail
}  // namespace discsplit
