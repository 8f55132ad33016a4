#pragma once
// The catalogue of a plan: every file and folder below the chosen folder, which disc holds it and
// where on that disc, its size, time and on request its SHA-256; built without moving anything,
// written as TSV, JSON or an HTML index, read back, and searched.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "discsplit/survey/entry_size.h"
#include "discsplit/survey/folder_tree.h"

namespace discsplit {

// A part of the chosen folder the plan puts on one disc: a top-level entry, or a deeper folder
// or file when a folder too big for one disc was split ("Photos/2019"). A disc holds each of its
// roots at the same relative path: disc 3's folder holds "Photos/2019".
struct CatalogRoot {
  std::string relativePath;  // '/'-joined, from the chosen folder
  int32_t disc = 0;          // 0: on no disc
  bool operator==(const CatalogRoot&) const = default;
};

struct CatalogEntry {
  int32_t disc = 0;  // 0: on no disc
  // From the disc's root, which is also the path from the chosen folder: '/'-joined, no leading
  // '/', the name's bytes as the system gave them.
  std::string path;
  bool isFolder = false;
  // A symbolic link that was not followed, kept on the disc as a link: it has its target and
  // neither size nor checksum.
  bool isLink = false;
  std::string linkTarget;  // as the link holds it
  int64_t size = 0;    // bytes; 0 for a folder and for a link
  int64_t mtime = 0;   // last change, seconds since 1970-01-01 UTC; 0 when it could not be read
  // 64 lowercase hex digits; empty for folders, links, files on no disc and when not computed.
  std::string sha256;
  // Where the disc holds it when that is not `path`: a file an earlier disc of the archive holds
  // under the name it had then.
  std::string discPath;
  // A part of a file too big for one disc ("Big.vmdk.part002"): the whole file's path and where
  // in it the part begins; empty for anything else.
  std::string partOf{};
  int64_t partOffset = 0;
  bool operator==(const CatalogEntry&) const = default;

  [[nodiscard]] const std::string& PathOnDisc() const { return discPath.empty() ? path : discPath; }
};

// One disc's summary. `used`, `capacity` and `unit` are the plan's own figures, passed in by the
// caller (capacity 0: not known); the counts come from the entries.
struct CatalogDisc {
  int32_t number = 0;
  int64_t used = 0;
  int64_t capacity = 0;
  std::string unit;      // what used and capacity count, as shown: "KB", "blocks"
  int64_t entries = 0;   // roots placed on it
  int64_t files = 0;     // files at any depth
  int64_t bytes = 0;     // their sizes added up
  bool operator==(const CatalogDisc&) const = default;
};

struct Catalog {
  std::string folder;  // the chosen folder, as given
  bool checksums = false;
  // Whether links are told apart from files. Catalogues written before they were listed each
  // link as an empty file; read back, such a catalogue says false.
  bool linksKnown = true;
  std::vector<CatalogRoot> roots;
  std::vector<CatalogDisc> discs;    // by number; disc 0 is never one
  std::vector<std::string> tooBig;   // relative paths of entries too big for any disc
  // Each file and folder once (a folder that a split spreads over several discs once a disc),
  // in CatalogOrder.
  std::vector<CatalogEntry> entries;
  // The archive the catalogue belongs to (its rounds share it; empty in catalogues written
  // before archives were), and the file names of the earlier rounds' catalogues it followed.
  std::string archive;
  std::vector<std::string> follows;
  bool operator==(const Catalog&) const = default;
};

// By disc, then path, a folder's contents right after it.
[[nodiscard]] bool CatalogOrder(const CatalogEntry& a, const CatalogEntry& b);

struct CatalogProgress {
  bool hashing = false;    // false while the folder is walked, true while checksums are made
  int64_t files = 0;       // walked: files seen so far; hashing: files hashed
  int64_t filesTotal = 0;  // hashing: files to hash
  int64_t bytes = 0;       // walked: their sizes; hashing: bytes hashed
  int64_t bytesTotal = 0;  // hashing: bytes to hash
};

struct CatalogOptions {
  bool checksums = false;  // of the files on a disc; those on none are never burned or checked
  bool followLinks = false;  // as the survey that made the plan did, where the catalogue walks
  int threads = 0;           // hashing threads; 0: one a core
  std::vector<CatalogDisc> discs;  // the plan's figures for each disc; others get none
  std::vector<std::string> tooBig;
  // Called on the calling thread about every `interval`, never twice at once.
  std::function<void(const CatalogProgress&)> progress;
  std::chrono::milliseconds interval{100};
  std::stop_token stop;
};

struct CatalogBuild {
  Catalog catalog;
  SurveyReport report;  // what the walk could not read; with a tree given, only tangled links
  std::vector<std::string> unhashed;    // why a file has no checksum, one message a file
};

// Places everything `tree` (a survey's of `chosenDir`) holds below the chosen folder, as a disc
// holds it: each file, folder and link on the disc of the longest root that holds it; a folder
// above roots on each disc that holds one of them; anything else on no disc. Empty when
// `options.stop` stopped it: nothing partial is handed out.
[[nodiscard]] std::optional<CatalogBuild> BuildCatalog(const std::string& chosenDir,
                                                       const FolderTree& tree,
                                                       const std::vector<CatalogRoot>& roots,
                                                       const CatalogOptions& options);
// The same, walking `chosenDir` for its tree first (links followed as `options` say). Throws
// std::runtime_error when `chosenDir` cannot be opened.
[[nodiscard]] std::optional<CatalogBuild> BuildCatalog(const std::string& chosenDir,
                                                       const std::vector<CatalogRoot>& roots,
                                                       const CatalogOptions& options);

enum class CatalogFormat { Tsv, Json, Html };

// Tsv for ".tsv", Json for ".json", Html for ".html" and ".htm" (any case); none for any other
// name.
[[nodiscard]] std::optional<CatalogFormat> CatalogFormatFor(std::string_view fileName);
// The format a name ("tsv", "json", "html", any case) stands for; none for any other.
[[nodiscard]] std::optional<CatalogFormat> CatalogFormatNamed(std::string_view name);

// TSV: a header line, then one line an entry: disc, path on the disc (a folder's ends in '/'),
// size in bytes, time as "2019-05-01T10:00:00Z", SHA-256 or nothing, a link's target or
// nothing; a catalogue holding parts of files has two more: the whole file's path and the
// part's offset in it, or nothing. Names and targets are escaped as the listing escapes them. It keeps the entries only.
// JSON: the whole catalogue; names that are not UTF-8 keep their other bytes as "\udcXX".
// HTML: an index for people, read-only, in the run's language.
[[nodiscard]] std::string CatalogText(const Catalog& catalog, CatalogFormat format);

// Message, in the run's language: 'Not a catalogue: "<path>". <what is wrong, and where>'.
class CatalogReadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Reads a catalogue written as TSV or JSON (told apart by their contents), also one written
// before links were told apart. From TSV the discs' counts are worked out again and their plan
// figures, roots and too-big list are not known.
// Throws FileReadError when the file cannot be read, CatalogReadError when it is no catalogue.
[[nodiscard]] Catalog ReadCatalog(const std::string& path);
// The same for text already read; `path` only names it in messages.
[[nodiscard]] Catalog ParseCatalog(std::string_view text, const std::string& path);

struct CatalogMatch {
  int32_t disc = 0;
  std::string path;  // on the disc
  int64_t size = 0;
  std::string archive;
  std::string nowAt;  // where the folder has it now, when that is not `path`
  bool operator==(const CatalogMatch&) const = default;
};

// The files (and links) whose path matches the shell pattern `pattern` ('*' any run of characters, '/'
// included; '?' one character; "[a-z]", "[!0-9]" one of a set), or whose name does when the
// pattern has no '/'; ASCII letters match either case. A pattern without wildcards matches
// every path that contains it. In catalogue order.
[[nodiscard]] std::vector<CatalogMatch> FindInCatalog(const Catalog& catalog,
                                                      std::string_view pattern);

// What a search of one catalogue file found, with what its archive needs to merge it with the
// other rounds'.
struct CatalogSearch {
  std::string archive;
  std::vector<std::string> follows;
  std::vector<CatalogMatch> matches;
};

// FindInCatalog on the catalogue in the file `path`, any format. A TSV catalogue is searched as
// it is read, without keeping its entries, so a large one answers quickly. Throws as
// ReadCatalog does.
[[nodiscard]] CatalogSearch SearchCatalogFile(const std::string& path, std::string_view pattern);

// The searches of several catalogues as one answer, as FindInCatalogs gives it.
[[nodiscard]] std::vector<CatalogMatch> MergedMatches(std::vector<CatalogSearch> searches);

// The same over the catalogues of archives (a folder of them): a file on a disc of an archive is
// one match however many of its rounds list it, the newest round's saying where it is now; by
// archive, disc and path.
[[nodiscard]] std::vector<CatalogMatch> FindInCatalogs(const std::vector<Catalog>& catalogs,
                                                       std::string_view pattern);

// "2019-05-01T10:00:00Z" for 1556704800, and back (none when `text` is no such time).
[[nodiscard]] std::string IsoTime(int64_t seconds);
[[nodiscard]] std::optional<int64_t> ParseIsoTime(std::string_view text);

}  // namespace discsplit
