#pragma once
// Everything beneath the chosen folder as one survey read it, kept when a plan needs more than
// the entries' sizes: the shape of each entry's disc image and the rows of a catalogue come
// from it rather than from another walk of the folder.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "discsplit/platform/files.h"

namespace discsplit {

enum class ImageNodeKind : uint8_t { File, Folder, Link, Special };

// One thing on a disc as the survey saw it: a file, a folder with all it holds, a link kept as a
// link, or a special file (a device, a pipe). Links kept as links and special files take no
// blocks.
struct ImageNode {
  std::string name;  // bytes as listed
  ImageNodeKind kind = ImageNodeKind::File;
  int64_t bytes = 0;                // files only
  std::string linkTarget;           // links only, bytes as read
  std::vector<ImageNode> children;  // folders only
  // Last change, seconds since 1970-01-01 UTC, as listed; 0 where the listing does not look
  // (folders on POSIX).
  int64_t mtime = 0;
};

// An entry's shape, and whether it is whole: links that lead to folders by more roads than can
// be made (more entries than `repeatedNodes` made again for roads after the first) leave it cut
// short.
struct EntryShape {
  ImageNode node;
  bool complete = true;
};

class ShapeVisitor;

class FolderTree {
 public:
  // One entry of a folder as the walk listed it (links looked through where they are followed),
  // with the target of a link kept as a link.
  struct Item {
    std::string name;
    std::string linkTarget;
    int64_t size = 0;
    int64_t mtime = 0;
    bool isDirectory = false;
    bool isLink = false;
    bool isSpecial = false;
    bool followed = false;
  };

  // Filled by the survey that reads the folder (SurveyOptions::keepTree). `road`: the chosen
  // folder and, where links are followed, every folder above it, which a link leads back into.
  FolderTree(bool followLinks, std::vector<FileId> road);
  ~FolderTree();
  FolderTree(FolderTree&&) noexcept;
  FolderTree& operator=(FolderTree&&) noexcept;

  // A folder read at `path` (from the chosen folder, '/'-joined; "" for the chosen folder
  // itself), and a road at `path` into a folder read at another path. Safe to call from
  // several threads at once.
  void AddFolder(const std::string& path, FileId id, std::vector<Item> items);
  void AddRoad(const std::string& path, FileId id);

  [[nodiscard]] bool FollowsLinks() const;
  // The entries directly inside the chosen folder, in listing order.
  [[nodiscard]] const std::vector<Item>& TopLevel() const;

  // The entry `name` directly inside the chosen folder as a disc holds it. Where links are
  // followed, a link is what it leads to, except one that leads nowhere or back into a folder
  // on its own road down (the chosen folder and those above it included), which stays a link:
  // what a burner that follows links writes, discsplit's own images among them. A folder
  // reached by several roads is there on each, up to `repeatedNodes` entries made again for
  // its roads after the first. An entry not listed, or a folder that could not be read, is empty.
  [[nodiscard]] EntryShape Shape(std::string_view name,
                                 int64_t repeatedNodes = int64_t{1} << 22) const;
  // Meets what Shape would build, in the same order, without building it: a million files are
  // looked at where the tree keeps them, not copied first. Whether the shape is whole.
  bool VisitShape(std::string_view name, ShapeVisitor& visitor,
                  int64_t repeatedNodes = int64_t{1} << 22) const;

 private:
  struct Data;
  std::unique_ptr<Data> data_;
};

// What VisitShape meets. The items live as long as the tree.
class ShapeVisitor {
 public:
  virtual ~ShapeVisitor() = default;
  // A folder; what it holds follows, then Leave.
  virtual void Enter(const FolderTree::Item& folder) = 0;
  virtual void Leave() = 0;
  // A file, a link kept as a link (its target in the item) or a special file. A link to a
  // folder that leads back is met here as a link; an entry not listed, as an empty file.
  virtual void Leaf(ImageNodeKind kind, const FolderTree::Item& item) = 0;
};

}  // namespace discsplit
