/*
 * Builds trees of names, sizes and link targets for chosen entries of a folder. One survey of the
 * whole folder hands each visited folder to FolderShapes, which keeps its children under the
 * relative path. Only after that are the requested names turned into nodes, in their given order,
 * with folders filled recursively from the map.
 */
#include "discsplit/planning/image_collect.h"

#include <filesystem>
#include <mutex>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <utility>

#include "discsplit/platform/files.h"
#include "discsplit/survey/folder_survey.h"

namespace discsplit {
namespace {

std::string LinkTarget(const std::string& path) {
  // A link that cannot be read gives an empty target, not an exception.
  std::error_code error;
  const std::filesystem::path target = std::filesystem::read_symlink(path, error);
  return error ? std::string() : target.string();
}

// Every folder the walk read, by its path below the chosen folder, with its children's shapes
// (a folder child's own children come from its own visit).
class FolderShapes {
 public:
  explicit FolderShapes(std::string dir) : dir_(std::move(dir)) {}

  void Visit(const FolderVisit& visit) {
    std::vector<ImageNode> children;
    children.reserve(visit.children.size());
    for (const DirEntry& entry : visit.children) {
      ImageNode& child = children.emplace_back();
      child.name = entry.name;
      if (entry.isLink) {
        child.kind = ImageNodeKind::Link;
        child.linkTarget =
            LinkTarget(JoinPath(JoinPath(dir_, visit.relativePath), entry.name));
      } else if (entry.isDirectory) {
        child.kind = ImageNodeKind::Folder;
      } else {
        child.bytes = entry.size;
      }
    }
    // The lock covers only the insertion, so link targets are read without holding up another
    // visit.
    const std::lock_guard lock(mutex_);
    folders_.emplace(std::string(visit.relativePath), std::move(children));
  }

  // Moves the children of the folder at `path` into `folder`, and theirs into them.
  void Fill(const std::string& path, ImageNode& folder) {
    // Takes no lock, so the survey must have ended. A folder with no recorded visit is left as it
    // is.
    const auto found = folders_.find(path);
    if (found == folders_.end()) return;
    // The map keeps the emptied list, so a second Fill of the same path finds no children.
    folder.children = std::move(found->second);
    for (ImageNode& child : folder.children) {
      // Keys are paths below the chosen folder: child b of folder a is looked up as a/b.
      if (child.kind == ImageNodeKind::Folder) Fill(path + '/' + child.name, child);
    }
  }

 private:
  std::string dir_;
  std::mutex mutex_;
  std::unordered_map<std::string, std::vector<ImageNode>> folders_;
};

}  // namespace

std::vector<ImageNode> CollectImageNodes(const std::string& dir,
                                         const std::vector<std::string>& names) {
  FolderShapes shapes(dir);
  SurveyOptions options;
  options.visitFolder = [&](const FolderVisit& visit) { shapes.Visit(visit); };
  (void)SurveyFolder(dir, options);

  std::vector<ImageNode> nodes;
  nodes.reserve(names.size());
  for (const std::string& name : names) {
    ImageNode& node = nodes.emplace_back();
    node.name = name;
    const std::string path = JoinPath(dir, name);
    // Tested before the folder check, so a link to a folder stays a link and is not filled.
    if (IsListedAsLink(path)) {
      node.kind = ImageNodeKind::Link;
      node.linkTarget = LinkTarget(path);
    } else if (DirectoryExists(path)) {
      node.kind = ImageNodeKind::Folder;
      shapes.Fill(name, node);
    } else if (const std::optional<int64_t> size = FindFileSize(path)) {
      node.bytes = *size;
    } else {
      node.kind = ImageNodeKind::Special;
    }
  }
  return nodes;
}

}  // namespace discsplit
