#include "discsplit/survey/entry_size.h"

#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "walk.h"

namespace discsplit {
namespace {

void Record(SurveyReport* report, std::string path, int error) {
  if (report != nullptr) report->Add(std::move(path), error);
}

// Walks `top` and everything beneath it (`entry`: only its subfolder of that name) on this
// thread, with the rules every survey uses.
int64_t WalkBeneath(std::shared_ptr<FolderSearch> top, const std::vector<FileId>& above,
                    const std::string* entry, int32_t blockSize, SurveyReport* report,
                    bool followLinks) {
  detail::WalkRules rules;
  rules.blockSize = blockSize;
  rules.followLinks = followLinks;
  detail::Walk walk(std::move(rules));
  walk.Start(std::move(top), above);
  const size_t slot = entry != nullptr ? walk.AddEntry(*entry, 0) : walk.AddTop();
  // Nothing can stop this walk.
  static_cast<void>(walk.Run(nullptr));
  if (report != nullptr) report->Merge(walk.TakeReport());
  return walk.Blocks(slot);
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

int64_t GetEntrySize(const std::string& path, int32_t blockSize, SurveyReport* report,
                     bool followLinks) {
  if (blockSize <= 0) throw std::invalid_argument("Block size must be positive");
  // A link is measured as the link the listing shows, not as what it leads to.
  if (!followLinks && IsListedAsLink(path)) return 0;
  if (DirectoryExists(path)) {
    auto root = std::make_shared<FolderSearch>(path);
    if (!root->IsOpen()) {
      Record(report, path, root->Error());
      return 0;
    }
    std::vector<FileId> above;
    if (const std::optional<FileId> parent = ContainingFolderId(path)) above.push_back(*parent);
    return WalkBeneath(std::move(root), above, nullptr, blockSize, report, followLinks);
  }
  if (FileExists(path)) return BlocksFor(GetSingleFileSize(path), blockSize);
  return 0;
}

int64_t GetListedEntrySize(const FolderSearch& folder, const DirEntry& entry, int32_t blockSize,
                           SurveyReport* report, bool followLinks) {
  DirEntry looked = entry;
  if (followLinks && looked.isLink) folder.FollowLink(looked);
  if (!looked.isDirectory) {
    int64_t blocks = 0;
    detail::CountListedFile(folder, looked, blockSize, blocks, report);
    return blocks;
  }
  // The caller keeps `folder` open throughout: the walk only borrows it.
  std::shared_ptr<FolderSearch> borrowed(std::shared_ptr<FolderSearch>(),
                                         const_cast<FolderSearch*>(&folder));
  return WalkBeneath(std::move(borrowed), {}, &looked.name, blockSize, report, followLinks);
}

int64_t GetSingleFileSize(const std::string& path) {
  return FindFileSize(ExpandFileName(path)).value_or(-1);
}

}  // namespace discsplit
