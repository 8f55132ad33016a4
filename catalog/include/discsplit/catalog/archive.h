#pragma once
// An archive that grows: the catalogues of its earlier rounds read together, what of a folder
// their discs hold already, and what is left to plan.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "discsplit/catalog/catalog.h"
#include "discsplit/survey/entry.h"
#include "discsplit/survey/folder_tree.h"

namespace discsplit {

// A file an earlier disc holds.
struct HeldFile {
  int32_t disc = 0;
  std::string path;    // on that disc
  std::string sha256;  // when its catalogue has one
};

// A row of an earlier catalogue as the held set keeps it: its texts point into the catalogue's
// own text where they need no unescaping, so a million rows cost no million strings.
struct HeldRow {
  int32_t disc = 0;
  bool isFolder = false;
  bool isLink = false;
  int64_t size = 0;
  int64_t mtime = 0;
  std::string_view path;
  std::string_view linkTarget;
  std::string_view sha256;
  std::string_view discPath;

  [[nodiscard]] std::string_view PathOnDisc() const { return discPath.empty() ? path : discPath; }
};

// What the discs of earlier catalogues hold. A file is held when a catalogue has the same path
// with the same size and time, or, where the catalogue has checksums, the same contents under
// any path (a renamed or moved file).
class HeldSet {
 public:
  HeldSet();
  ~HeldSet();
  HeldSet(HeldSet&&) noexcept;
  HeldSet& operator=(HeldSet&&) noexcept;

  // `name` names the catalogue in the new one's list of those it followed. The set keeps the
  // catalogue's entries and looks them up where they are.
  void Add(Catalog catalog, const std::string& name);
  // The catalogue `text` read from `file`, as ReadCatalog would read it.
  void AddText(std::string text, const std::string& file, const std::string& name);

  [[nodiscard]] std::optional<HeldFile> ByPath(std::string_view path, int64_t size,
                                               int64_t mtime) const;
  // Whether ByPath finds it, without making its answer.
  [[nodiscard]] bool Holds(std::string_view path, int64_t size, int64_t mtime) const;
  // Whether the archive had a file at `path`, of any size and time.
  [[nodiscard]] bool Knows(std::string_view path) const;

  // One folder's files, for asking about many of them by name: the folder is looked up once.
  class Folder {
   public:
    [[nodiscard]] bool Holds(std::string_view name, int64_t size, int64_t mtime) const;
    [[nodiscard]] bool Knows(std::string_view name) const;
    [[nodiscard]] bool HoldsLink(std::string_view name, std::string_view target) const;

   private:
    friend class HeldSet;
    Folder(const HeldSet* set, size_t runs) : set_(set), runs_(runs) {}
    const HeldSet* set_;
    size_t runs_;
  };
  // `path` from the chosen folder, '/'-joined; "" for the chosen folder itself.
  [[nodiscard]] Folder FilesIn(std::string_view path) const;
  // Whether some held file of this size has a checksum: only then is a file worth hashing.
  [[nodiscard]] bool MayHoldContent(int64_t size) const;
  [[nodiscard]] std::optional<HeldFile> ByContent(std::string_view sha256, int64_t size) const;
  [[nodiscard]] std::optional<HeldFile> Link(std::string_view path, std::string_view target) const;
  // The disc of the folder `path` on an earlier disc; 0 when none has it.
  [[nodiscard]] int32_t FolderDisc(std::string_view path) const;

  [[nodiscard]] int32_t HighestDisc() const;
  // The archive the catalogues continue; empty when none of them names one.
  [[nodiscard]] const std::string& ArchiveId() const;
  [[nodiscard]] const std::vector<std::string>& Catalogues() const;
  // The files, links and folders of the newest catalogue (the one that followed the most):
  // the folder as it was when last archived.
  [[nodiscard]] const std::vector<HeldRow>& Latest() const;

 private:
  struct Data;
  std::unique_ptr<Data> data_;
};

// The catalogues `paths` name: each a catalogue, or a folder whose catalogues (.tsv, .json,
// .html, .htm) are all read, in name order. Throws std::runtime_error (in the run's language)
// for a folder that holds none, and what ReadCatalog throws.
[[nodiscard]] std::vector<std::string> CataloguesAt(const std::vector<std::string>& paths);
[[nodiscard]] HeldSet ReadHeldSet(const std::vector<std::string>& paths);

// A fresh archive id: 16 hex digits.
[[nodiscard]] std::string NewArchiveId();

// A folder set against the discs that hold part of it already.
struct ArchiveRound {
  // What is left to plan: each entry none of whose files is held, whole, and for an entry held
  // in part its new files and folders, named by their paths ("Photos/2020").
  std::vector<Entry> entries;
  // The files held for their contents (a renamed or moved file, or one whose time changed) by
  // their path in the folder, with the disc and path that hold them; the others are held at
  // their own path, size and time.
  std::unordered_map<std::string, HeldFile> heldByContent;
  int64_t heldFiles = 0;
  int64_t heldBytes = 0;
  int64_t newFiles = 0;  // files to plan
  int64_t newBytes = 0;
  int32_t firstDisc = 1;  // after the highest disc held
  std::string archiveId;
  std::vector<std::string> follows;

  // Files not held whose path the archive does not know, files not held at a path it knows,
  // held files under another path (path, then the path on its disc), and, when a report was
  // asked for, files of the newest catalogue that are no longer there; each by path, sorted.
  std::vector<std::string> added;
  std::vector<std::string> changed;
  std::vector<std::pair<std::string, std::string>> moved;
  std::vector<std::string> gone;
};

// Sets the surveyed `entries` of `chosenDir` (with their `tree`) against `held`. A file that is
// not held by path, size and time is hashed only when a held file of its size has a checksum.
// `report`: also find what is gone, which a plan does not need.
[[nodiscard]] ArchiveRound SplitHeld(const std::vector<Entry>& entries, const FolderTree& tree,
                                     const std::string& chosenDir, const HeldSet& held,
                                     bool report = false);

// Makes the catalogue of a round's plan answer for the whole folder: each held file (and
// folder) with the disc and path that hold it, and the archive it continues.
void ApplyArchive(Catalog& catalog, const ArchiveRound& round, const HeldSet& held);

}  // namespace discsplit
