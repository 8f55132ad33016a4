#include "discsplit/survey/folder_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "discsplit/survey/folder_survey.h"
#include "temp_tree.h"

namespace discsplit {
namespace {

using testing::TempTree;

FolderTree TreeOf(const std::string& dir, bool followLinks, int threads = 1) {
  SurveyOptions options;
  options.keepTree = true;
  options.followLinks = followLinks;
  options.threads = threads;
  return std::move(*SurveyFolder(dir, options).value().tree);
}

// A shape as text, children in name order: "name/" a folder with what it holds in braces,
// "name@target" a link, "name!" a special file, "name=bytes" a file.
std::string Text(const ImageNode& node) {
  switch (node.kind) {
    case ImageNodeKind::Link:
      return node.name + "@" + node.linkTarget;
    case ImageNodeKind::Special:
      return node.name + "!";
    case ImageNodeKind::File:
      return node.name + "=" + std::to_string(node.bytes);
    case ImageNodeKind::Folder:
      break;
  }
  std::vector<std::string> children;
  for (const ImageNode& child : node.children) children.push_back(Text(child));
  std::sort(children.begin(), children.end());
  std::string text = node.name + "/{";
  for (const std::string& child : children) text += child + (&child == &children.back() ? "" : " ");
  return text + "}";
}

std::string ShapeText(const FolderTree& tree, const std::string& name) {
  const EntryShape shape = tree.Shape(name);
  EXPECT_TRUE(shape.complete) << name;
  return Text(shape.node);
}

// The tree of the tests: a folder inside holding a file, links of each kind, a pipe, and a
// folder outside the chosen one that a link leads to.
void MakeLinks(const TempTree& tree) {
  tree.Write("in/Album/a.flac", "12345");
  tree.Folder("in/Album/empty");
  tree.Fifo("in/Album/pipe");
  tree.Link("in/Album/song", "a.flac");
  tree.Link("in/Album/nowhere", "missing");
  tree.Link("in/Album/up", "..");      // the chosen folder
  tree.Link("in/Album/top", "../..");  // the folder above it
  tree.Link("in/Album/outside", "../../out");
  tree.Link("in/Album/outside again", "../../out");
  tree.Write("out/x.txt", "xyz");
  tree.Link("in/loose", "Album/a.flac");
}

TEST(FolderTree, LinksAreKeptAsLinksUnlessFollowed) {
  TempTree tree;
  MakeLinks(tree);
  const FolderTree asLinks = TreeOf(tree.Path("in"), false);
  EXPECT_FALSE(asLinks.FollowsLinks());
  EXPECT_EQ(ShapeText(asLinks, "Album"),
            "Album/{a.flac=5 empty/{} nowhere@missing outside again@../../out "
            "outside@../../out pipe! song@a.flac top@../.. up@..}");
  EXPECT_EQ(ShapeText(asLinks, "loose"), "loose@Album/a.flac");
}

// Followed, a link is what it leads to, as an image made with links followed holds it: one that
// leads nowhere or back into a folder on its own road (the chosen folder or one above it)
// stays a link, and a folder two links lead to is there twice.
TEST(FolderTree, FollowedLinksAreWhatTheyLeadToUnlessTheyLeadBack) {
  TempTree tree;
  MakeLinks(tree);
  for (const int threads : {1, 8}) {
    SCOPED_TRACE(threads);
    const FolderTree followed = TreeOf(tree.Path("in"), true, threads);
    EXPECT_TRUE(followed.FollowsLinks());
    EXPECT_EQ(ShapeText(followed, "Album"),
              "Album/{a.flac=5 empty/{} nowhere@missing outside again/{x.txt=3} "
              "outside/{x.txt=3} pipe! song=5 top@../.. up@..}");
    EXPECT_EQ(ShapeText(followed, "loose"), "loose=5");
  }
}

TEST(FolderTree, NamesTheSurveyDidNotListAreEmpty) {
  TempTree tree;
  tree.Write("a", "1");
  const FolderTree kept = TreeOf(tree.Root(), false);
  ASSERT_EQ(kept.TopLevel().size(), 1U);
  const EntryShape shape = kept.Shape("not there");
  EXPECT_EQ(Text(shape.node), "not there=0");
  // A folder that cannot be read has a tree too, with nothing in it.
  const FolderTree none = TreeOf(tree.Path("missing"), true);
  EXPECT_TRUE(none.TopLevel().empty());
  EXPECT_EQ(Text(none.Shape("a").node), "a=0");
}

// Links that double at every level lead to the deepest folder by 2^levels roads: the shape
// stops making them once it has made the number it may, and says it is cut short.
TEST(FolderTree, RoadsPastWhatMayBeMadeCutTheShapeShort) {
  TempTree tree;
  constexpr int Levels = 12;
  for (int level = 0; level < Levels; ++level) {
    const std::string folder = "top/l" + std::to_string(level);
    tree.Write(folder + "/file", "x");
    if (level + 1 < Levels) {
      tree.Link(folder + "/a", "../l" + std::to_string(level + 1));
      tree.Link(folder + "/b", "../l" + std::to_string(level + 1));
    }
  }
  const FolderTree followed = TreeOf(tree.Root(), true);
  EXPECT_TRUE(followed.Shape("top").complete);
  const EntryShape cut = followed.Shape("top", 100);
  EXPECT_FALSE(cut.complete);
  EXPECT_TRUE(followed.Shape("top", 100'000).complete);
}

}  // namespace
}  // namespace discsplit
