#pragma once
// The disc index: what images and burns put at the root of every disc so that the disc checks
// itself and tells where every other file is, with no discsplit needed to read it.
//
//   DISCSPLIT-INDEX.html  the whole set's catalogue for people (which disc holds what)
//   DISCSPLIT-INDEX.tsv   the same as TSV, which `find` and `verify` read
//   SHA256SUMS            that disc's files with their SHA-256, as `sha256sum -c` reads them
//
// The catalogue on the discs carries no checksums: those of the other discs' files are only
// known once every disc's files have been read, which would mean reading the whole set before
// disc 1 can be written. Each disc's own SHA256SUMS checks that disc; `catalog --checksums`
// writes a catalogue with every checksum to keep beside the discs.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "discsplit/catalog/archive.h"
#include "discsplit/planning/disc_plan.h"
#include "discsplit/survey/entry.h"
#include "discsplit/survey/folder_tree.h"

namespace discsplit {

inline constexpr std::string_view DiscIndexHtmlName = "DISCSPLIT-INDEX.html";
inline constexpr std::string_view DiscIndexTsvName = "DISCSPLIT-INDEX.tsv";
inline constexpr std::string_view DiscChecksumsName = "SHA256SUMS";

// Whether `path` (from a disc's root) is one of the index's files.
[[nodiscard]] bool IsDiscIndexPath(std::string_view path);

// A line of SHA256SUMS as GNU sha256sum writes it: "HEX  NAME\n"; a name holding '\', a line
// feed or a carriage return is written with them as "\\", "\n", "\r" and the line begins with a
// '\'.
[[nodiscard]] std::string ChecksumLine(std::string_view sha256Hex, std::string_view path);

// The index of a plan: the catalogue's two texts, the same on every disc, and the size of each
// disc's SHA256SUMS (its lines' lengths are fixed by the paths, whatever the digests).
struct DiscIndex {
  std::string html;
  std::string tsv;
  std::vector<int64_t> checksumBytes;  // one a disc of the plan, disc 1 first
};

// A path of the catalogue (the system's bytes) as the disc names it, where the two differ (on
// Windows the disc has UTF-8, the catalogue the code page's bytes); none: the same.
using DiscPathOf = std::function<std::string(const std::string&)>;

// The archive a plan continues: its round and what the earlier discs hold. The index of such a
// plan answers for the whole folder, as the round's catalogue does: the files the earlier discs
// hold are in it with those discs, so any disc of the archive tells where every file is.
struct IndexArchive {
  const ArchiveRound& round;
  const HeldSet& held;
};

// The index of `plan`, made from the tree of the survey it planned (`chosenDir`'s). Every file
// the catalogue puts on a disc (parts and join files included) and the two catalogue files have
// a line in that disc's SHA256SUMS, its path as `discPath` gives it; links and folders do not.
[[nodiscard]] DiscIndex MakeDiscIndex(const std::string& chosenDir, const FolderTree& tree,
                                      const DiscPlan& plan, bool followLinks,
                                      const DiscPathOf& discPath = {},
                                      const IndexArchive* archive = nullptr);

// A plan with its discs' index and the index itself.
struct IndexedPlan {
  DiscPlan plan;
  DiscIndex index;
};

// Plans `entries` as PlanDiscs does, with the room of the disc index kept on every disc. The
// index's size depends on the plan and the plan on the room kept, so: plan with a room, measure
// the index of that plan, and plan again with a larger room until the index fits the room it
// was planned with. Each round that fails raises at least one of the three files' room, never
// lowers one, and no room exceeds what the index of any plan of these entries can take, so the
// rounds end. Throws PlanError as PlanDiscs does, and when a top-level entry has the name of one
// of the index's files.
[[nodiscard]] IndexedPlan PlanWithDiscIndex(std::vector<Entry> entries, const std::string& chosenDir,
                                            PlanOptions options, const FolderTree& tree,
                                            bool followLinks, const DiscPathOf& discPath = {},
                                            const IndexArchive* archive = nullptr);

}  // namespace discsplit
