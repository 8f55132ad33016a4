/*
 * Writes a catalogue as one JSON document and reads such a document back, in the current layout or
 * an earlier one. JsonCatalog streams the members through a JsonWriter into a string.
 * ParseJsonCatalog first parses the whole text into a tree, then checks the format mark and the
 * version, and the version decides which members it asks for. Members looks up each required value
 * by name and type, so a missing or mistyped one ends the read through FailToRead. The disc counts
 * and the order of entries are taken as the document gives them, with no recount or sort.
 */
#include <limits>

#include "catalog_internal.h"
#include "discsplit/catalog/catalog.h"
#include "discsplit/platform/json.h"

namespace discsplit::catalog_detail {
namespace {

constexpr std::string_view JsonMark = "discsplit catalogue";
// Both the version written and the highest one accepted, so raising it changes JsonCatalog and
// ParseJsonCatalog together.
constexpr int64_t JsonVersion = 4;
// Version 3 had no archive, no earlier catalogues and no paths on earlier discs.
constexpr int64_t JsonVersionWithoutArchive = 3;
// Version 2 named the too-big list "tooBig"; version 1 also listed each link as an empty file.
constexpr int64_t JsonVersionCamelKeys = 2;
// Also the lowest version accepted.
constexpr int64_t JsonVersionWithoutLinks = 1;

using Layout = JsonWriter::Layout;

// What part of a JSON catalogue a message speaks of.
enum class Where { File, Root, Disc, Entry };

// The switch has no default; File leaves it by break and shares the return at the end, which also
// ends the function for a value outside the enum.
std::string WhereText(Where where) {
  switch (where) {
    case Where::Root:
      return ReaderText("某个根");
    case Where::Disc:
      return ReaderText("某张盘");
    case Where::Entry:
      return ReaderText("某个条目");
    case Where::File:
      break;
  }
  return ReaderText("文件");
}

// The members of a catalogue's document, each of the type it must have.
class Members {
 public:
  explicit Members(const std::string& path) : path_(path) {}

  // A missing member and one of the wrong type give the same message. The result is a reference to
  // the value found, so the parsed document must stay alive while it is used.
  const JsonValue& Get(const JsonValue& object, std::string_view name, JsonValue::Type type,
                       Where where) const {
    const JsonValue* value = object.Member(name);
    if (value == nullptr || value->type != type) {
      FailToRead(path_, ReaderText("%1缺少类型正确的“%2”。", {WhereText(where), name}));
    }
    return *value;
  }
  int64_t Number(const JsonValue& object, std::string_view name, Where where) const {
    return Get(object, name, JsonValue::Type::Number, where).number;
  }
  // The range is checked on the 64-bit number before it is narrowed: 2147483647 passes, while
  // 2147483648 would no longer fit and is refused. Disc 0 is accepted.
  int32_t Disc(const JsonValue& object, Where where) const {
    const int64_t disc = Number(object, "disc", where);
    if (disc < 0 || disc > std::numeric_limits<int32_t>::max()) {
      FailToRead(path_, ReaderText("%1没有盘号。", {WhereText(where)}));
    }
    return static_cast<int32_t>(disc);
  }
  const std::string& String(const JsonValue& object, std::string_view name, Where where) const {
    return Get(object, name, JsonValue::Type::String, where).text;
  }

 private:
  // A reference, not a copy: the string given to the constructor must outlive this object.
  const std::string& path_;
};

}  // namespace

// Each BeginObject and BeginArray needs its own End, in nesting order; the last End closes the
// document's outer object.
std::string JsonCatalog(const Catalog& catalog) {
  std::string out;
  JsonWriter json(out);
  json.BeginObject(Layout::Lines);
  json.String("format", JsonMark);
  json.Number("version", JsonVersion);
  json.String("folder", catalog.folder);
  json.Bool("checksums", catalog.checksums);
  json.String("archive", catalog.archive);
  json.Key("follows");
  json.BeginArray(Layout::Lines);
  for (const std::string& name : catalog.follows) json.String(name);
  json.End();
  json.Key("roots");
  json.BeginArray(Layout::Lines);
  for (const CatalogRoot& root : catalog.roots) {
    json.BeginObject(Layout::Inline);
    json.Number("disc", root.disc);
    json.String("path", root.relativePath);
    json.End();
  }
  json.End();
  json.Key("discs");
  json.BeginArray(Layout::Lines);
  for (const CatalogDisc& disc : catalog.discs) {
    json.BeginObject(Layout::Inline);
    json.Number("disc", disc.number);
    json.Number("used", disc.used);
    json.Number("capacity", disc.capacity);
    json.String("unit", disc.unit);
    json.Number("entries", disc.entries);
    json.Number("files", disc.files);
    json.Number("bytes", disc.bytes);
    json.End();
  }
  json.End();
  json.Key("too_big");
  json.BeginArray(Layout::Lines);
  for (const std::string& path : catalog.tooBig) json.String(path);
  json.End();
  json.Key("entries");
  json.BeginArray(Layout::Lines);
  for (const CatalogEntry& entry : catalog.entries) {
    json.BeginObject(Layout::Inline);
    json.Number("disc", entry.disc);
    json.String("path", entry.path);
    // A folder is tested for first, so an entry with both flags is written as "folder". The reader
    // accepts just these three words.
    json.String("type", entry.isFolder ? "folder" : entry.isLink ? "link" : "file");
    // Written for a link even when the target is empty, because the reader requires the member for
    // that type.
    if (entry.isLink) json.String("target", entry.linkTarget);
    json.Number("size", entry.size);
    json.Number("mtime", entry.mtime);
    // The same time as "mtime" in readable form; ParseJsonCatalog reads "mtime" and does not look
    // at this one.
    json.String("modified", IsoTime(entry.mtime));
    // Left out when empty instead of written as "": the reader puts any "sha256" it finds through
    // IsSha256, and takes a missing one as no checksum.
    if (!entry.sha256.empty()) json.String("sha256", entry.sha256);
    if (!entry.discPath.empty()) json.String("disc_path", entry.discPath);
    // The two members go together, since an offset of 0 is a real value (a part at the start of
    // its file) and cannot itself mean "not a part".
    if (!entry.partOf.empty()) {
      json.String("part_of", entry.partOf);
      json.Number("part_offset", entry.partOffset);
    }
    json.End();
  }
  json.End();
  json.End();
  out += '\n';
  return out;
}

Catalog ParseJsonCatalog(std::string_view text, const std::string& path) {
  JsonValue document;
  try {
    document = ParseJson(text);
  } catch (const JsonError& error) {
    // Turns the parser's error into the catalogue's own, so that the message names the file.
    FailToRead(path, error.what());
  }
  const Members read(path);
  using Type = JsonValue::Type;
  // Checked before the version, so that other JSON with a version number of its own is reported as
  // a different kind of document.
  if (read.String(document, "format", Where::File) != JsonMark) {
    FailToRead(path, ReaderText("这是别的 JSON。"));
  }
  Catalog catalog;
  const int64_t version = read.Number(document, "version", Where::File);
  if (version < JsonVersionWithoutLinks || version > JsonVersion) {
    FailToRead(path, ReaderText("它是另一个版本的。"));
  }
  // Version 1 could not mark links. Clearing this also makes the type check below refuse "link" in
  // such a document.
  catalog.linksKnown = version != JsonVersionWithoutLinks;
  catalog.folder = read.String(document, "folder", Where::File);
  catalog.checksums = read.Get(document, "checksums", Type::Bool, Where::File).boolean;
  // True for version 4 alone; for versions 1 to 3 the archive and the list of earlier catalogues
  // stay empty.
  if (version > JsonVersionWithoutArchive) {
    catalog.archive = read.String(document, "archive", Where::File);
    for (const JsonValue& item : read.Get(document, "follows", Type::Array, Where::File).items) {
      if (item.type != Type::String) FailToRead(path, ReaderText("“follows”中有不是名称的内容。"));
      catalog.follows.push_back(item.text);
    }
  }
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
  // Versions 1 and 2 look for "tooBig", versions 3 and 4 for "too_big"; the list itself is
  // required in each of them.
  const std::string_view tooBig = version <= JsonVersionCamelKeys ? "tooBig" : "too_big";
  for (const JsonValue& item : read.Get(document, tooBig, Type::Array, Where::File).items) {
    if (item.type != Type::String) FailToRead(path, ReaderText("放不下的清单中有不是路径的内容。"));
    catalog.tooBig.push_back(item.text);
  }
  const JsonValue& entries = read.Get(document, "entries", Type::Array, Where::File);
  catalog.entries.reserve(entries.items.size());
  for (const JsonValue& item : entries.items) {
    CatalogEntry entry;
    entry.disc = read.Disc(item, Where::Entry);
    entry.path = read.String(item, "path", Where::Entry);
    const std::string& type = read.String(item, "type", Where::Entry);
    // In a version 1 document "link" fails here like an unknown word, and the message then speaks
    // of files and folders alone.
    if (type != "file" && type != "folder" && (type != "link" || !catalog.linksKnown)) {
      FailToRead(path, catalog.linksKnown ? ReaderText("某个条目既不是文件、目录，也不是链接。")
                                          : ReaderText("某个条目既不是文件也不是目录。"));
    }
    entry.isFolder = type == "folder";
    entry.isLink = type == "link";
    if (entry.isLink) entry.linkTarget = read.String(item, "target", Where::Entry);
    entry.size = read.Number(item, "size", Where::Entry);
    entry.mtime = read.Number(item, "mtime", Where::Entry);
    // Optional: without it the entry's checksum stays empty, but one that is present has to be
    // valid.
    if (const JsonValue* sha = item.Member("sha256")) {
      if (sha->type != Type::String || !IsSha256(sha->text)) {
        FailToRead(path, ReaderText("某个条目的 SHA-256 不是 64 个十六进制数字。"));
      }
      entry.sha256 = sha->text;
    }
    // In an older document a "disc_path" member is ignored, whatever its type.
    if (version > JsonVersionWithoutArchive) {
      if (const JsonValue* onDisc = item.Member("disc_path")) {
        if (onDisc->type != Type::String) {
          FailToRead(path, ReaderText("%1缺少类型正确的“%2”。", {WhereText(Where::Entry), "disc_path"}));
        }
        entry.discPath = onDisc->text;
      }
    }
    // Looked for in each version. Once "part_of" is there, "part_offset" is required too.
    if (item.Member("part_of") != nullptr) {
      entry.partOf = read.String(item, "part_of", Where::Entry);
      entry.partOffset = read.Number(item, "part_offset", Where::Entry);
    }
    catalog.entries.push_back(std::move(entry));
  }
  return catalog;
}

}  // namespace discsplit::catalog_detail
