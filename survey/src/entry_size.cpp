#include "discsplit/survey/entry_size.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>

#include "walk_control.h"

namespace discsplit {
namespace {

using detail::WalkControl;

// What one walker has counted. A walk shared by several threads keeps one of these per thread
// and adds them up at the end, so counting needs no lock.
struct WalkTotals {
  int64_t blocks = 0;
};

// The folders from the walk's start down to the folder being read. A link is only refused when
// it leads into one of these: a folder reached twice by different roads counts twice, so a size
// never depends on the order the walk took.
using Ancestry = std::vector<FileId>;

bool LeadsBack(const FileId& id, const Ancestry& ancestry) {
  return std::find(ancestry.begin(), ancestry.end(), id) != ancestry.end();
}

void Record(SurveyReport* report, std::string path, int error) {
  if (report != nullptr) report->Add(std::move(path), error);
}

void CountFile(const FolderSearch& folder, const DirEntry& entry, int32_t blockSize,
               WalkTotals& totals, SurveyReport* report, WalkControl* control) {
  if (control != nullptr) control->SawFile(entry.size);
  if (entry.lookupError != 0) {
    Record(report, JoinPath(folder.Path(), entry.name), entry.lookupError);
    return;
  }
  totals.blocks += BlocksFor(entry.size, blockSize);
}

// The subfolder `name` of `parent`, or null when there is nothing to walk. A folder that went
// away (or became a file) since it was listed is simply not there; any other failure is kept.
std::unique_ptr<FolderSearch> OpenSubfolder(const FolderSearch& parent, const std::string& name,
                                            SurveyReport* report) {
  auto child = std::make_unique<FolderSearch>(parent, name);
  if (child->IsOpen()) return child;
  if (child->Error() != ENOENT && child->Error() != ENOTDIR) {
    Record(report, child->Path(), child->Error());
  }
  return nullptr;
}

// Depth-first through `root` and everything beneath it, with an explicit stack so a deep tree
// cannot overflow the call stack. Only the folders on the current road are open.
// `ancestry` holds the folders above `root` that count as being walked.
// Every entry passes through this loop once, so `control` is asked here whether to go on.
void WalkTree(std::unique_ptr<FolderSearch> root, Ancestry ancestry, int32_t blockSize,
              WalkTotals& totals, SurveyReport* report, WalkControl* control) {
  std::vector<std::unique_ptr<FolderSearch>> open;
  ancestry.push_back(root->Id());
  open.push_back(std::move(root));
  DirEntry entry;
  while (!open.empty()) {
    if (control != nullptr && !control->Tick()) return;
    FolderSearch& folder = *open.back();
    if (!folder.Next(entry)) {
      if (folder.Error() != 0) Record(report, folder.Path(), folder.Error());
      open.pop_back();
      ancestry.pop_back();
      continue;
    }
    if (!entry.isDirectory) {
      CountFile(folder, entry, blockSize, totals, report, control);
      continue;
    }
    std::unique_ptr<FolderSearch> child = OpenSubfolder(folder, entry.name, report);
    if (child == nullptr || LeadsBack(child->Id(), ancestry)) continue;
    ancestry.push_back(child->Id());
    open.push_back(std::move(child));
  }
}

// The folder that holds `path` by name: for "a/link" that is "a", wherever the link leads.
std::optional<FileId> ContainingFolderId(const std::string& path) {
  std::string whole = ExpandFileName(path);
  while (whole.size() > 1 && whole.back() == PathDelim) whole.pop_back();
  const size_t slash = whole.rfind(PathDelim);
  if (whole.size() <= 1 || slash == std::string::npos) return std::nullopt;
  // A root keeps its separator: "/" or "D:\".
  const bool root = slash == 0 || whole[slash - 1] == ':';
  const FolderSearch parent(whole.substr(0, root ? slash + 1 : slash));
  if (!parent.IsOpen()) return std::nullopt;
  return parent.Id();
}

}  // namespace

void SurveyReport::Add(std::string path, int error) {
  ++unreadable;
  if (problems.size() < MaxKept) problems.push_back(Problem{std::move(path), error});
}

void SurveyReport::Merge(const SurveyReport& other) {
  unreadable += other.unreadable;
  for (const Problem& problem : other.problems) {
    if (problems.size() >= MaxKept) break;
    problems.push_back(problem);
  }
}

int64_t BlocksFor(int64_t bytes, int32_t blockSize) {
  if (blockSize <= 0) throw std::invalid_argument("Block size must be positive");
  if (bytes <= 0) return 0;
  return bytes / blockSize + (bytes % blockSize != 0 ? 1 : 0);
}

int64_t GetEntrySize(const std::string& path, int32_t blockSize, SurveyReport* report) {
  if (DirectoryExists(path)) {
    auto root = std::make_unique<FolderSearch>(path);
    if (!root->IsOpen()) {
      Record(report, path, root->Error());
      return 0;
    }
    Ancestry ancestry;
    if (const std::optional<FileId> parent = ContainingFolderId(path)) {
      if (*parent == root->Id()) return 0;  // the path is a link to the folder holding it
      ancestry.push_back(*parent);
    }
    WalkTotals totals;
    WalkTree(std::move(root), std::move(ancestry), blockSize, totals, report, nullptr);
    return totals.blocks;
  }
  if (FileExists(path)) return BlocksFor(GetSingleFileSize(path), blockSize);
  return 0;
}

int64_t GetListedEntrySize(const FolderSearch& folder, const DirEntry& entry, int32_t blockSize,
                           SurveyReport* report) {
  return detail::MeasureListedEntry(folder, entry, blockSize, report, nullptr);
}

int64_t detail::MeasureListedEntry(const FolderSearch& folder, const DirEntry& entry,
                                   int32_t blockSize, SurveyReport* report, WalkControl* control) {
  WalkTotals totals;
  if (!entry.isDirectory) {
    CountFile(folder, entry, blockSize, totals, report, control);
    return totals.blocks;
  }
  std::unique_ptr<FolderSearch> root = OpenSubfolder(folder, entry.name, report);
  if (root == nullptr) return 0;
  Ancestry ancestry{folder.Id()};
  if (LeadsBack(root->Id(), ancestry)) return 0;
  WalkTree(std::move(root), std::move(ancestry), blockSize, totals, report, control);
  return totals.blocks;
}

int64_t GetSingleFileSize(const std::string& path) {
  return FindFileSize(ExpandFileName(path)).value_or(-1);
}

}  // namespace discsplit
