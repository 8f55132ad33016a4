#include "discsplit/survey/folder_tree.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace discsplit {
namespace {

struct FileIdHash {
  size_t operator()(const FileId& id) const noexcept {
    return std::hash<uint64_t>()(id.inode * 0x9E3779B97F4A7C15u ^ id.device);
  }
};

struct Folder {
  FileId id;
  std::vector<FolderTree::Item> items;
};

std::string ChildPath(const std::string& folder, std::string_view name) {
  std::string path = folder;
  if (!path.empty()) path += '/';
  path += name;
  return path;
}

}  // namespace

struct FolderTree::Data {
  bool followLinks = false;
  std::vector<FileId> road;
  std::mutex mutex;
  std::unordered_map<std::string, Folder> folders;  // by the path each was read at
  std::unordered_map<std::string, FileId> roads;    // further roads into folders read elsewhere
  std::unordered_map<FileId, std::string, FileIdHash> readAt;
  std::unordered_map<std::string_view, size_t> topLevel;  // the chosen folder's entries by name

  class Builder;

  [[nodiscard]] const FileId* IdAt(const std::string& path) const {
    if (const auto folder = folders.find(path); folder != folders.end()) return &folder->second.id;
    if (const auto further = roads.find(path); further != roads.end()) return &further->second;
    return nullptr;
  }
};

// Builds one entry's shape down every road, as Shape says.
// Builds one entry's shape down every road, as Shape says.
class FolderTree::Data::Builder {
 public:
  // Links that double at every level would take memory by the roads, not the folders: past
  // `repeatedNodes` entries made again for further roads the shape is cut short.
  Builder(const FolderTree::Data& data, std::vector<FileId> road, int64_t repeatedNodes)
      : data_(data), road_(std::move(road)), left_(repeatedNodes) {}

  ImageNode Node(const FolderTree::Item& item, const std::string& path, bool repeated) {
    ImageNode node;
    node.name = item.name;
    node.mtime = item.mtime;
    if (item.isDirectory) {
      node.kind = ImageNodeKind::Folder;
      AddChildren(item, path, repeated, node);
    } else if (item.isLink && !item.followed) {
      node.kind = ImageNodeKind::Link;
      node.linkTarget = item.linkTarget;
    } else if (item.isSpecial) {
      node.kind = ImageNodeKind::Special;
    } else {
      node.bytes = item.size;
    }
    return node;
  }

  [[nodiscard]] bool Complete() const { return left_ >= 0; }

 private:
  void AddChildren(const FolderTree::Item& item, const std::string& path, bool repeated,
                   ImageNode& node) {
    const FileId* id = data_.IdAt(path);
    if (id == nullptr) return;  // never read: gone, unreadable, or a folder leading back
    if (std::find(road_.begin(), road_.end(), *id) != road_.end()) {
      // Back into a folder on its own road: a link stays one; a folder itself (a mount of one
      // above it) is not entered again.
      if (item.isLink && data_.followLinks && !SearchFollowsLinks) {
        node.kind = ImageNodeKind::Link;
        node.linkTarget = item.linkTarget;
      }
      return;
    }
    const auto listed = data_.readAt.find(*id);
    const auto folder =
        listed == data_.readAt.end() ? data_.folders.end() : data_.folders.find(listed->second);
    if (folder == data_.folders.end()) return;
    repeated = repeated || !built_.insert(*id).second;
    road_.push_back(*id);
    node.children.reserve(folder->second.items.size());
    for (const FolderTree::Item& child : folder->second.items) {
      if (repeated && --left_ < 0) break;
      node.children.push_back(Node(child, ChildPath(listed->second, child.name), repeated));
    }
    road_.pop_back();
  }

  const FolderTree::Data& data_;
  std::vector<FileId> road_;
  std::unordered_set<FileId, FileIdHash> built_;
  int64_t left_;
};

FolderTree::FolderTree(bool followLinks, std::vector<FileId> road)
    : data_(std::make_unique<Data>()) {
  data_->followLinks = followLinks;
  data_->road = std::move(road);
}

FolderTree::~FolderTree() = default;
FolderTree::FolderTree(FolderTree&&) noexcept = default;
FolderTree& FolderTree::operator=(FolderTree&&) noexcept = default;

void FolderTree::AddFolder(const std::string& path, FileId id, std::vector<Item> items) {
  const std::lock_guard lock(data_->mutex);
  data_->readAt.try_emplace(id, path);
  Folder& folder = data_->folders[path];
  folder = Folder{id, std::move(items)};
  if (!path.empty()) return;
  data_->topLevel.clear();
  for (size_t i = 0; i < folder.items.size(); ++i)
    data_->topLevel.try_emplace(folder.items[i].name, i);
}

void FolderTree::AddRoad(const std::string& path, FileId id) {
  const std::lock_guard lock(data_->mutex);
  data_->roads[path] = id;
}

bool FolderTree::FollowsLinks() const { return data_->followLinks; }

const std::vector<FolderTree::Item>& FolderTree::TopLevel() const {
  static const std::vector<Item> none;
  const auto top = data_->folders.find(std::string());
  return top == data_->folders.end() ? none : top->second.items;
}

EntryShape FolderTree::Shape(std::string_view name, int64_t repeatedNodes) const {
  EntryShape shape;
  const auto found = data_->topLevel.find(name);
  if (found == data_->topLevel.end()) {
    shape.node.name = name;
    return shape;
  }
  const Item& item = TopLevel()[found->second];
  Data::Builder builder(*data_, data_->road, repeatedNodes);
  shape.node = builder.Node(item, item.name, false);
  shape.complete = builder.Complete();
  return shape;
}

}  // namespace discsplit
