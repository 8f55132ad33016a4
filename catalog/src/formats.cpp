#include <algorithm>
#include <charconv>
#include <limits>
#include <map>
#include <vector>

#include "catalog_internal.h"
#include "discsplit/catalog/catalog.h"
#include "discsplit/platform/file_contents.h"
#include "discsplit/platform/files.h"
#include "discsplit/platform/language.h"
#include "discsplit/platform/text_out.h"

namespace discsplit {

std::string CatalogHtml(const Catalog& catalog);  // html.cpp

namespace {

constexpr std::string_view TsvHeader = "disc\tpath\tsize\tmodified\tsha256\tlink";
// Written before links were told apart from files: every link an empty file.
constexpr std::string_view TsvHeaderWithoutLinks = "disc\tpath\tsize\tmodified\tsha256";
constexpr std::string_view JsonMark = "discsplit catalogue";
constexpr int64_t JsonVersion = 2;
constexpr int64_t JsonVersionWithoutLinks = 1;

// A text of the catalogue's reader in the run's language (UTF-8); i18n/discsplit_en.ts holds
// its English under "Catalog".
std::string Text(std::string_view chinese, std::initializer_list<std::string_view> args = {}) {
  return Arg(Tr("Catalog", chinese), args);
}

// Days since 1970-01-01 of a proleptic Gregorian date, and back (H. Hinnant's algorithms).
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, int64_t& y, int64_t& m, int64_t& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y = yoe + era * 400 + (m <= 2);
}

void AppendPadded(std::string& out, int64_t value, int width) {
  const std::string digits = std::to_string(value);
  if (static_cast<int>(digits.size()) < width) out.append(static_cast<size_t>(width) - digits.size(), '0');
  out += digits;
}

template <typename T>
bool ParseWhole(std::string_view text, T& value) {
  if (text.empty() || text.front() == '+') return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

[[noreturn]] void Fail(const std::string& path, const std::string& what) {
  throw CatalogReadError(SystemText(Text("不是目录清单：“%1”。%2", {ShownPath(path), what})));
}

// ---- TSV

bool UnescapeTsv(std::string_view text, std::string& out) {
  out.clear();
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out += text[i];
      continue;
    }
    if (++i == text.size()) return false;
    switch (text[i]) {
      case '\\': out += '\\'; break;
      case 't': out += '\t'; break;
      case 'n': out += '\n'; break;
      case 'x': {
        unsigned byte = 0;
        if (text.size() - i < 3) return false;
        const auto [end, error] = std::from_chars(text.data() + i + 1, text.data() + i + 3, byte, 16);
        if (error != std::errc() || end != text.data() + i + 3) return false;
        out += static_cast<char>(byte);
        i += 2;
        break;
      }
      default: return false;
    }
  }
  return true;
}

std::string Tsv(const Catalog& catalog) {
  std::string out(TsvHeader);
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
    out += '\n';
  }
  return out;
}

bool IsSha256(std::string_view text) {
  return text.size() == 64 && std::all_of(text.begin(), text.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

Catalog ParseTsv(std::string_view text, const std::string& path) {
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
      Fail(path, Text("第 %1 行：%2。", {std::to_string(lineNumber), what}));
    };
    if (lineNumber == 1) {
      if (line == TsvHeader) {
        fieldCount = 6;
      } else if (line == TsvHeaderWithoutLinks) {
        fieldCount = 5;
        catalog.linksKnown = false;
      } else {
        fail(Text("表头不是“disc, path, size, modified, sha256, link”"));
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
      fail(Text("应有 %1 个字段，实有 %2 个",
                {std::to_string(fieldCount), std::to_string(fields.size())}));
    }
    CatalogEntry entry;
    if (!ParseWhole(fields[0], entry.disc) || entry.disc < 0) fail(Text("盘号不是数字"));
    if (!UnescapeTsv(fields[1], entry.path)) fail(Text("路径中有残缺的转义"));
    if (!entry.path.empty() && entry.path.back() == '/') {
      entry.isFolder = true;
      entry.path.pop_back();
    }
    if (entry.path.empty()) fail(Text("路径为空"));
    if (!ParseWhole(fields[2], entry.size) || entry.size < 0) fail(Text("大小不是数字"));
    const std::optional<int64_t> mtime = ParseIsoTime(fields[3]);
    if (!mtime) fail(Text("时间不像 2019-05-01T10:00:00Z"));
    entry.mtime = *mtime;
    if (!fields[4].empty() && !IsSha256(fields[4])) fail(Text("SHA-256 不是 64 个十六进制数字"));
    entry.sha256 = fields[4];
    if (fieldCount == 6 && !fields[5].empty()) {
      if (!UnescapeTsv(fields[5], entry.linkTarget)) fail(Text("链接目标中有残缺的转义"));
      if (entry.isFolder) fail(Text("目录不能同时是链接"));
      entry.isLink = true;
    }
    anyChecksum = anyChecksum || !entry.sha256.empty();
    catalog.entries.push_back(std::move(entry));
  }
  if (lineNumber == 0) Fail(path, Text("文件是空的。"));
  catalog.checksums = anyChecksum;
  std::sort(catalog.entries.begin(), catalog.entries.end(), CatalogOrder);
  CountDiscs(catalog);
  return catalog;
}

// ---- JSON

// A name's bytes as a JSON string: well-formed UTF-8 as it is, every other byte as the lone
// surrogate U+DC00+byte (as Python's "surrogateescape" does), so any name survives the trip.
void AppendJsonString(std::string& out, std::string_view text) {
  constexpr std::string_view Hex = "0123456789abcdef";
  out += '"';
  size_t at = 0;
  while (at < text.size()) {
    const auto byte = static_cast<unsigned char>(text[at]);
    char32_t codePoint = 0;
    const size_t length = DecodeUtf8(text, at, codePoint);
    if (length == 0 || byte < 0x20) {
      const unsigned unit = length == 0 ? 0xDC00u + byte : byte;
      out += "\\u";
      for (int shift = 12; shift >= 0; shift -= 4) out += Hex[(unit >> shift) & 0xFu];
      ++at;
      continue;
    }
    if (byte == '"' || byte == '\\') out += '\\';
    out.append(text.substr(at, length));
    at += length;
  }
  out += '"';
}

void AppendMember(std::string& out, std::string_view name, int64_t value) {
  AppendJsonString(out, name);
  out += ": ";
  out += std::to_string(value);
}

void AppendMember(std::string& out, std::string_view name, std::string_view value) {
  AppendJsonString(out, name);
  out += ": ";
  AppendJsonString(out, value);
}

std::string Json(const Catalog& catalog) {
  std::string out = "{\n  ";
  AppendMember(out, "format", JsonMark);
  out += ",\n  ";
  AppendMember(out, "version", JsonVersion);
  out += ",\n  ";
  AppendMember(out, "folder", catalog.folder);
  out += ",\n  \"checksums\": ";
  out += catalog.checksums ? "true" : "false";
  out += ",\n  \"roots\": [";
  const char* separator = "\n    ";
  for (const CatalogRoot& root : catalog.roots) {
    out += separator;
    separator = ",\n    ";
    out += '{';
    AppendMember(out, "disc", root.disc);
    out += ", ";
    AppendMember(out, "path", root.relativePath);
    out += '}';
  }
  out += "\n  ],\n  \"discs\": [";
  separator = "\n    ";
  for (const CatalogDisc& disc : catalog.discs) {
    out += separator;
    separator = ",\n    ";
    out += '{';
    AppendMember(out, "disc", disc.number);
    out += ", ";
    AppendMember(out, "used", disc.used);
    out += ", ";
    AppendMember(out, "capacity", disc.capacity);
    out += ", ";
    AppendMember(out, "unit", disc.unit);
    out += ", ";
    AppendMember(out, "entries", disc.entries);
    out += ", ";
    AppendMember(out, "files", disc.files);
    out += ", ";
    AppendMember(out, "bytes", disc.bytes);
    out += '}';
  }
  out += "\n  ],\n  \"tooBig\": [";
  separator = "\n    ";
  for (const std::string& path : catalog.tooBig) {
    out += separator;
    separator = ",\n    ";
    AppendJsonString(out, path);
  }
  out += "\n  ],\n  \"entries\": [";
  separator = "\n    ";
  for (const CatalogEntry& entry : catalog.entries) {
    out += separator;
    separator = ",\n    ";
    out += '{';
    AppendMember(out, "disc", entry.disc);
    out += ", ";
    AppendMember(out, "path", entry.path);
    out += ", ";
    AppendMember(out, "type", entry.isFolder ? "folder" : entry.isLink ? "link" : "file");
    if (entry.isLink) {
      out += ", ";
      AppendMember(out, "target", entry.linkTarget);
    }
    out += ", ";
    AppendMember(out, "size", entry.size);
    out += ", ";
    AppendMember(out, "mtime", entry.mtime);
    out += ", ";
    AppendMember(out, "modified", IsoTime(entry.mtime));
    if (!entry.sha256.empty()) {
      out += ", ";
      AppendMember(out, "sha256", entry.sha256);
    }
    out += '}';
  }
  out += "\n  ]\n}\n";
  return out;
}

struct JsonValue {
  enum class Type { Null, Bool, Number, String, Array, Object };
  Type type = Type::Null;
  bool boolean = false;
  int64_t number = 0;
  std::string text;
  std::vector<JsonValue> items;
  std::vector<std::pair<std::string, JsonValue>> members;

  [[nodiscard]] const JsonValue* Member(std::string_view name) const {
    for (const auto& [key, value] : members) {
      if (key == name) return &value;
    }
    return nullptr;
  }
};

// Reads exactly what Json writes, and any JSON of the same shape, except numbers with a
// fraction or an exponent, which the catalogue never has.
class JsonParser {
 public:
  JsonParser(std::string_view text, const std::string& path) : text_(text), path_(path) {}

  JsonValue Document() {
    JsonValue value = Value(0);
    SkipSpace();
    if (at_ != text_.size()) Error(Text("结尾之后还有内容"));
    return value;
  }

 private:
  static constexpr int MaxDepth = 8;

  [[noreturn]] void Error(const std::string& what) const {
    Fail(path_, Text("第 %1 个字节：%2。", {std::to_string(at_ + 1), what}));
  }

  void SkipSpace() {
    while (at_ < text_.size() &&
           (text_[at_] == ' ' || text_[at_] == '\n' || text_[at_] == '\r' || text_[at_] == '\t')) {
      ++at_;
    }
  }

  bool Take(char c) {
    SkipSpace();
    if (at_ < text_.size() && text_[at_] == c) {
      ++at_;
      return true;
    }
    return false;
  }

  void Expect(char c) {
    if (!Take(c)) Error(Text("应为“%1”", {std::string(1, c)}));
  }

  bool TakeWord(std::string_view word) {
    if (text_.substr(at_, word.size()) != word) return false;
    at_ += word.size();
    return true;
  }

  JsonValue Value(int depth) {
    if (depth > MaxDepth) Error(Text("嵌套过深"));
    SkipSpace();
    if (at_ == text_.size()) Error(Text("文本过早结束"));
    JsonValue value;
    const char c = text_[at_];
    if (c == '{') {
      ++at_;
      value.type = JsonValue::Type::Object;
      if (Take('}')) return value;
      do {
        SkipSpace();
        std::string key = String();
        Expect(':');
        value.members.emplace_back(std::move(key), Value(depth + 1));
      } while (Take(','));
      Expect('}');
    } else if (c == '[') {
      ++at_;
      value.type = JsonValue::Type::Array;
      if (Take(']')) return value;
      do {
        value.items.push_back(Value(depth + 1));
      } while (Take(','));
      Expect(']');
    } else if (c == '"') {
      value.type = JsonValue::Type::String;
      value.text = String();
    } else if (TakeWord("true")) {
      value.type = JsonValue::Type::Bool;
      value.boolean = true;
    } else if (TakeWord("false")) {
      value.type = JsonValue::Type::Bool;
    } else if (TakeWord("null")) {
      value.type = JsonValue::Type::Null;
    } else {
      const size_t start = at_;
      if (at_ < text_.size() && text_[at_] == '-') ++at_;
      while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') ++at_;
      if (!ParseWhole(text_.substr(start, at_ - start), value.number)) {
        at_ = start;
        Error(Text("应为一个值"));
      }
      if (at_ < text_.size() && (text_[at_] == '.' || text_[at_] == 'e' || text_[at_] == 'E')) {
        Error(Text("应为整数"));
      }
      value.type = JsonValue::Type::Number;
    }
    return value;
  }

  unsigned HexUnit() {
    unsigned unit = 0;
    if (text_.size() - at_ < 4) Error(Text("残缺的 \\u 转义"));
    const auto [end, error] = std::from_chars(text_.data() + at_, text_.data() + at_ + 4, unit, 16);
    if (error != std::errc() || end != text_.data() + at_ + 4) Error(Text("残缺的 \\u 转义"));
    at_ += 4;
    return unit;
  }

  static void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }

  std::string String() {
    if (at_ >= text_.size() || text_[at_] != '"') Error(Text("应为字符串"));
    ++at_;
    std::string out;
    for (;;) {
      if (at_ >= text_.size()) Error(Text("字符串没有结束"));
      const char c = text_[at_++];
      if (c == '"') return out;
      if (static_cast<unsigned char>(c) < 0x20) Error(Text("字符串中有控制字符"));
      if (c != '\\') {
        out += c;
        continue;
      }
      if (at_ >= text_.size()) Error(Text("字符串没有结束"));
      const char escaped = text_[at_++];
      switch (escaped) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          const unsigned unit = HexUnit();
          if (unit >= 0xDC80 && unit <= 0xDCFF) {
            out += static_cast<char>(unit - 0xDC00);  // a byte that was not UTF-8
          } else if (unit >= 0xD800 && unit <= 0xDBFF && TakeWord("\\u")) {
            const unsigned low = HexUnit();
            if (low < 0xDC00 || low > 0xDFFF) Error(Text("残缺的代理对"));
            AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
          } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            Error(Text("孤立的代理项"));
          } else {
            AppendUtf8(out, unit);
          }
          break;
        }
        default: Error(Text("残缺的转义"));
      }
    }
  }

  std::string_view text_;
  const std::string& path_;
  size_t at_ = 0;
};

// What part of a JSON catalogue a message speaks of.
enum class Where { File, Root, Disc, Entry };

std::string WhereText(Where where) {
  switch (where) {
    case Where::Root: return Text("某个根");
    case Where::Disc: return Text("某张盘");
    case Where::Entry: return Text("某个条目");
    case Where::File: break;
  }
  return Text("文件");
}

class JsonReader {
 public:
  explicit JsonReader(const std::string& path) : path_(path) {}

  const JsonValue& Get(const JsonValue& object, std::string_view name, JsonValue::Type type,
                       Where where) const {
    const JsonValue* value = object.type == JsonValue::Type::Object ? object.Member(name) : nullptr;
    if (value == nullptr || value->type != type) {
      Fail(path_, Text("%1缺少类型正确的“%2”。", {WhereText(where), name}));
    }
    return *value;
  }
  int64_t Number(const JsonValue& object, std::string_view name, Where where) const {
    return Get(object, name, JsonValue::Type::Number, where).number;
  }
  int32_t Disc(const JsonValue& object, Where where) const {
    const int64_t disc = Number(object, "disc", where);
    if (disc < 0 || disc > std::numeric_limits<int32_t>::max()) {
      Fail(path_, Text("%1没有盘号。", {WhereText(where)}));
    }
    return static_cast<int32_t>(disc);
  }
  const std::string& String(const JsonValue& object, std::string_view name, Where where) const {
    return Get(object, name, JsonValue::Type::String, where).text;
  }

 private:
  const std::string& path_;
};

Catalog ParseJson(std::string_view text, const std::string& path) {
  const JsonValue document = JsonParser(text, path).Document();
  const JsonReader read(path);
  using Type = JsonValue::Type;
  if (read.String(document, "format", Where::File) != JsonMark) Fail(path, Text("这是别的 JSON。"));
  Catalog catalog;
  const int64_t version = read.Number(document, "version", Where::File);
  if (version == JsonVersionWithoutLinks) {
    catalog.linksKnown = false;
  } else if (version != JsonVersion) {
    Fail(path, Text("它是另一个版本的。"));
  }
  catalog.folder = read.String(document, "folder", Where::File);
  catalog.checksums = read.Get(document, "checksums", Type::Bool, Where::File).boolean;
  for (const JsonValue& root : read.Get(document, "roots", Type::Array, Where::File).items) {
    catalog.roots.push_back(
        CatalogRoot{read.String(root, "path", Where::Root), read.Disc(root, Where::Root)});
  }
  for (const JsonValue& item : read.Get(document, "discs", Type::Array, Where::File).items) {
    CatalogDisc disc;
    disc.number = read.Disc(item, Where::Disc);
    disc.used = read.Number(item, "used", Where::Disc);
    disc.capacity = read.Number(item, "capacity", Where::Disc);
    disc.unit = read.String(item, "unit", Where::Disc);
    disc.entries = read.Number(item, "entries", Where::Disc);
    disc.files = read.Number(item, "files", Where::Disc);
    disc.bytes = read.Number(item, "bytes", Where::Disc);
    catalog.discs.push_back(std::move(disc));
  }
  for (const JsonValue& item : read.Get(document, "tooBig", Type::Array, Where::File).items) {
    if (item.type != Type::String) Fail(path, Text("放不下的清单中有不是路径的内容。"));
    catalog.tooBig.push_back(item.text);
  }
  const JsonValue& entries = read.Get(document, "entries", Type::Array, Where::File);
  catalog.entries.reserve(entries.items.size());
  for (const JsonValue& item : entries.items) {
    CatalogEntry entry;
    entry.disc = read.Disc(item, Where::Entry);
    entry.path = read.String(item, "path", Where::Entry);
    const std::string& type = read.String(item, "type", Where::Entry);
    if (type != "file" && type != "folder" && (type != "link" || !catalog.linksKnown)) {
      Fail(path, catalog.linksKnown ? Text("某个条目既不是文件、目录，也不是链接。")
                                    : Text("某个条目既不是文件也不是目录。"));
    }
    entry.isFolder = type == "folder";
    entry.isLink = type == "link";
    if (entry.isLink) entry.linkTarget = read.String(item, "target", Where::Entry);
    entry.size = read.Number(item, "size", Where::Entry);
    entry.mtime = read.Number(item, "mtime", Where::Entry);
    if (const JsonValue* sha = item.Member("sha256")) {
      if (sha->type != Type::String || !IsSha256(sha->text)) {
        Fail(path, Text("某个条目的 SHA-256 不是 64 个十六进制数字。"));
      }
      entry.sha256 = sha->text;
    }
    catalog.entries.push_back(std::move(entry));
  }
  return catalog;
}

}  // namespace

std::string IsoTime(int64_t seconds) {
  constexpr int64_t Day = 86400;
  int64_t days = seconds / Day;
  int64_t rest = seconds % Day;
  if (rest < 0) {
    rest += Day;
    --days;
  }
  int64_t year = 0, month = 0, day = 0;
  CivilFromDays(days, year, month, day);
  std::string out;
  if (year < 0) out += '-';
  AppendPadded(out, year < 0 ? -year : year, 4);
  out += '-';
  AppendPadded(out, month, 2);
  out += '-';
  AppendPadded(out, day, 2);
  out += 'T';
  AppendPadded(out, rest / 3600, 2);
  out += ':';
  AppendPadded(out, rest / 60 % 60, 2);
  out += ':';
  AppendPadded(out, rest % 60, 2);
  out += 'Z';
  return out;
}

std::optional<int64_t> ParseIsoTime(std::string_view text) {
  bool negative = false;
  if (!text.empty() && text.front() == '-') {
    negative = true;
    text.remove_prefix(1);
  }
  // YYYY-MM-DDTHH:MM:SSZ, the year maybe longer.
  if (text.size() < 20) return std::nullopt;
  const size_t yearLength = text.size() - 16;
  const std::string_view tail = text.substr(yearLength);
  if (tail[0] != '-' || tail[3] != '-' || tail[6] != 'T' || tail[9] != ':' || tail[12] != ':' ||
      tail[15] != 'Z') {
    return std::nullopt;
  }
  int64_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  const auto digits = [](std::string_view part, int64_t& value) {
    return std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
           ParseWhole(part, value);
  };
  if (yearLength > 12 || !digits(text.substr(0, yearLength), year) ||
      !digits(tail.substr(1, 2), month) || !digits(tail.substr(4, 2), day) ||
      !digits(tail.substr(7, 2), hour) || !digits(tail.substr(10, 2), minute) ||
      !digits(tail.substr(13, 2), second)) {
    return std::nullopt;
  }
  if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 59) {
    return std::nullopt;
  }
  if (negative) year = -year;
  return DaysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
}

std::optional<CatalogFormat> CatalogFormatNamed(std::string_view name) {
  std::string lower(name);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  });
  if (lower == "tsv") return CatalogFormat::Tsv;
  if (lower == "json") return CatalogFormat::Json;
  if (lower == "html" || lower == "htm") return CatalogFormat::Html;
  return std::nullopt;
}

std::optional<CatalogFormat> CatalogFormatFor(std::string_view fileName) {
  const size_t start = fileName.find_last_of("/\\");
  if (start != std::string_view::npos) fileName.remove_prefix(start + 1);
  const size_t dot = fileName.rfind('.');
  if (dot == std::string_view::npos) return std::nullopt;
  return CatalogFormatNamed(fileName.substr(dot + 1));
}

std::string CatalogText(const Catalog& catalog, CatalogFormat format) {
  switch (format) {
    case CatalogFormat::Json: return Json(catalog);
    case CatalogFormat::Html: return CatalogHtml(catalog);
    case CatalogFormat::Tsv: break;
  }
  return Tsv(catalog);
}

Catalog ParseCatalog(std::string_view text, const std::string& path) {
  size_t start = 0;
  while (start < text.size() && (text[start] == ' ' || text[start] == '\n' || text[start] == '\r' ||
                                 text[start] == '\t')) {
    ++start;
  }
  if (start < text.size() && text[start] == '{') return ParseJson(text, path);
  return ParseTsv(text, path);
}

Catalog ReadCatalog(const std::string& path) {
  std::string text;
  std::vector<std::byte> buffer(size_t{1} << 20);
  ReadFileContents(path, buffer, [&](std::span<const std::byte> piece) {
    text.append(reinterpret_cast<const char*>(piece.data()), piece.size());
  });
  return ParseCatalog(text, path);
}

}  // namespace discsplit
