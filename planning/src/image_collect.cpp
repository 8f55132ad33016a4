#include "discsplit/planning/image_collect.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include "discsplit/platform/files.h"

namespace discsplit {
namespace {

std::string LinkTarget(const std::string& path) {
  std::error_code error;
  const std::filesystem::path target = std::filesystem::read_symlink(path, error);
  return error ? std::string() : target.string();
}

void CollectChildren(const std::string& path, ImageNode& folder) {
  std::vector<DirEntry> listed;
  {
    // Listed, then closed before going down: a deep tree holds no folder open on the way.
    FolderSearch search(path);
    DirEntry entry;
    while (search.IsOpen() && search.Next(entry)) listed.push_back(entry);
  }
  folder.children.reserve(listed.size());
  for (DirEntry& entry : listed) {
    ImageNode& child = folder.children.emplace_back();
    const std::string childPath = JoinPath(path, entry.name);
    if (entry.isLink) {
      child.kind = ImageNodeKind::Link;
      child.linkTarget = LinkTarget(childPath);
    } else if (entry.isDirectory) {
      child.kind = ImageNodeKind::Folder;
      CollectChildren(childPath, child);
    } else {
      child.bytes = entry.size;
    }
    child.name = std::move(entry.name);
  }
}

}  // namespace

ImageNode CollectImageNode(const std::string& dir, const std::string& name) {
  ImageNode node;
  node.name = name;
  const std::string path = JoinPath(dir, name);
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::symlink_status(path, error);
  if (!error && std::filesystem::is_symlink(status)) {
    node.kind = ImageNodeKind::Link;
    node.linkTarget = LinkTarget(path);
  } else if (DirectoryExists(path)) {
    node.kind = ImageNodeKind::Folder;
    CollectChildren(path, node);
  } else if (const std::optional<int64_t> size = FindFileSize(path)) {
    node.bytes = *size;
  } else {
    node.kind = ImageNodeKind::Special;
  }
  return node;
}

}  // namespace discsplit
