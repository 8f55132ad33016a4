#include "discsplit/survey/folder_tree.h"

#include <algorithm>
#include <deque>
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
  bool firstRead = true;  // no other path read this folder before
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
  // Folders as the walk read them, put in the tables below when the tree is first asked: a
  // walk on many threads adds them under one lock, which a growing table would hold long.
  std::deque<std::pair<std::string, Folder>> pending;
  bool indexed = false;
  std::once_flag indexOnce;
  std::unordered_map<std::string, Folder> folders;  // by the path each was read at
  std::unordered_map<std::string, FileId> roads;    // further roads into folders read elsewhere
  std::unordered_map<FileId, std::string, FileIdHash> readAt;
  std::unordered_map<std::string_view, size_t> topLevel;  // the chosen folder's entries by name

  class Walker;

  void Put(std::string path, FileId id, std::vector<FolderTree::Item> items) {
    const auto [first, added] = readAt.try_emplace(id, path);
    const bool firstRead = added || first->second == path;
    Folder& folder = folders[path];
    folder = Folder{id, std::move(items), firstRead};
    if (!path.empty()) return;
    topLevel.clear();
    for (size_t i = 0; i < folder.items.size(); ++i) topLevel.try_emplace(folder.items[i].name, i);
  }

  // Called by every question to the tree, from any thread.
  void Index() {
    std::call_once(indexOnce, [this] {
      const std::lock_guard lock(mutex);
      folders.reserve(pending.size());
      readAt.reserve(pending.size());
      for (auto& [path, folder] : pending) Put(std::move(path), folder.id, std::move(folder.items));
      pending.clear();
      indexed = true;
    });
  }

  // The folder at `path`, as read there or, for a further road into it, where it was read
  // first; its id alone when it was never read.
  struct Found {
    const FileId* id = nullptr;
    const Folder* folder = nullptr;
    const std::string* readAt = nullptr;
  };
  [[nodiscard]] Found At(const std::string& path) const {
    Found found;
    if (const auto here = folders.find(path); here != folders.end()) {
      found.id = &here->second.id;
      if (here->second.firstRead) {
        found.folder = &here->second;
        found.readAt = &here->first;
        return found;
      }
    } else if (const auto further = roads.find(path); further != roads.end()) {
      found.id = &further->second;
    } else {
      return found;
    }
    const auto first = readAt.find(*found.id);
    if (first == readAt.end()) return found;
    if (const auto read = folders.find(first->second); read != folders.end()) {
      found.folder = &read->second;
      found.readAt = &read->first;
    }
    return found;
  }
};

// Goes down one entry's shape along every road, as Shape says, telling a visitor what it meets.
class FolderTree::Data::Walker {
 public:
  // Links that double at every level would take memory by the roads, not the folders: past
  // `repeatedNodes` entries met again on further roads the shape is cut short.
  Walker(const FolderTree::Data& data, ShapeVisitor& visitor, std::vector<FileId> road,
         int64_t repeatedNodes)
      : data_(data), visitor_(visitor), road_(std::move(road)), left_(repeatedNodes) {}

  // `path`: where a folder item was listed; only folders need one.
  void Meet(const FolderTree::Item& item, const std::string& path, bool repeated) {
    if (!item.isDirectory) {
      ImageNodeKind kind = ImageNodeKind::File;
      if (item.isLink && !item.followed) {
        kind = ImageNodeKind::Link;
      } else if (item.isSpecial) {
        kind = ImageNodeKind::Special;
      }
      visitor_.Leaf(kind, item);
      return;
    }
    Data::Found found = data_.At(path);
    if (found.id != nullptr && std::find(road_.begin(), road_.end(), *found.id) != road_.end()) {
      // Back into a folder on its own road: a link stays one; a folder itself (a mount of one
      // above it) is not entered again.
      if (item.isLink && data_.followLinks && !SearchFollowsLinks) {
        visitor_.Leaf(ImageNodeKind::Link, item);
        return;
      }
      found = {};
    }
    visitor_.Enter(item);
    // A folder never read (gone, unreadable, leading back) is there, empty.
    if (found.folder != nullptr) {
      repeated = repeated || !met_.insert(*found.id).second;
      road_.push_back(*found.id);
      std::string childPath;
      for (const FolderTree::Item& child : found.folder->items) {
        if (repeated && --left_ < 0) break;
        if (child.isDirectory) childPath = ChildPath(*found.readAt, child.name);
        Meet(child, childPath, repeated);
      }
      road_.pop_back();
    }
    visitor_.Leave();
  }

  [[nodiscard]] bool Complete() const { return left_ >= 0; }

 private:
  const FolderTree::Data& data_;
  ShapeVisitor& visitor_;
  std::vector<FileId> road_;
  std::unordered_set<FileId, FileIdHash> met_;
  int64_t left_;
};

namespace {

// Builds the shape a walk meets.
class NodeBuilder final : public ShapeVisitor {
 public:
  explicit NodeBuilder(ImageNode& root) : root_(root) {}

  void Enter(const FolderTree::Item& folder) override {
    ImageNode& node = Add(folder);
    node.kind = ImageNodeKind::Folder;
    open_.push_back(&node);
  }
  void Leave() override { open_.pop_back(); }
  void Leaf(ImageNodeKind kind, const FolderTree::Item& item) override {
    ImageNode& node = Add(item);
    node.kind = kind;
    if (kind == ImageNodeKind::Link) node.linkTarget = item.linkTarget;
    if (kind == ImageNodeKind::File) node.bytes = item.size;
  }

 private:
  ImageNode& Add(const FolderTree::Item& item) {
    ImageNode& node = open_.empty() ? root_ : open_.back()->children.emplace_back();
    node.name = item.name;
    node.mtime = item.mtime;
    return node;
  }

  ImageNode& root_;
  // Folders being filled; a child is added only to the last, so the others do not move.
  std::vector<ImageNode*> open_;
};

}  // namespace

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
  if (data_->indexed) {
    data_->Put(path, id, std::move(items));
  } else {
    data_->pending.emplace_back(path, Folder{id, std::move(items)});
  }
}

void FolderTree::AddRoad(const std::string& path, FileId id) {
  const std::lock_guard lock(data_->mutex);
  data_->roads[path] = id;
}

bool FolderTree::FollowsLinks() const { return data_->followLinks; }

const std::vector<FolderTree::Item>& FolderTree::TopLevel() const {
  static const std::vector<Item> none;
  data_->Index();
  const auto top = data_->folders.find(std::string());
  return top == data_->folders.end() ? none : top->second.items;
}

EntryShape FolderTree::Shape(std::string_view name, int64_t repeatedNodes) const {
  EntryShape shape;
  NodeBuilder builder(shape.node);
  shape.complete = VisitShape(name, builder, repeatedNodes);
  return shape;
}

bool FolderTree::VisitShape(std::string_view name, ShapeVisitor& visitor,
                            int64_t repeatedNodes) const {
  data_->Index();
  const auto found = data_->topLevel.find(name);
  if (found == data_->topLevel.end()) {
    Item unlisted;
    unlisted.name = name;
    visitor.Leaf(ImageNodeKind::File, unlisted);
    return true;
  }
  const Item& item = TopLevel()[found->second];
  Data::Walker walker(*data_, visitor, data_->road, repeatedNodes);
  walker.Meet(item, item.name, false);
  return walker.Complete();
}

}  // namespace discsplit
