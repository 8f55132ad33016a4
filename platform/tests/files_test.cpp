/*
 * Runs the POSIX side of the file services against real files, folders, links, pipes and sockets
 * built in a TempTree. Listing tests drain a FolderSearch and compare names, kinds, sizes and
 * errors; writing tests read the outcome back with the C and C++ libraries, so a fault in the
 * services cannot hide itself. The InFolder and WriteFile fixtures change the working folder and
 * the umask, which belong to the whole process, and put them back in TearDown. Tests that compare
 * messages word for word first fix the language with an InLanguage object that must outlive the
 * comparison.
 */
#include "discsplit/platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <vector>

#include "discsplit/platform/language.h"
#include "in_language.h"
#include "temp_tree.h"

namespace discsplit {
namespace {

using discsplit::testing::InLanguage;
using discsplit::testing::TempTree;

// Drains the search and leaves it at its end, so a second call on the same search would find
// nothing. A false emplace means the name came twice, and the error check afterwards tells a
// finished listing from one that broke off.
std::map<std::string, DirEntry> ListAll(FolderSearch& search) {
  std::map<std::string, DirEntry> entries;
  DirEntry entry;
  while (search.Next(entry)) {
    EXPECT_TRUE(entries.emplace(entry.name, entry).second) << "listed twice: " << entry.name;
  }
  EXPECT_EQ(search.Error(), 0);
  return entries;
}

// A file that cannot be opened also reads as an empty string, so comparing with "" does not prove
// that the file exists; the callers check the names in the folder as well.
std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Reads the folder with readdir instead of FolderSearch, so these checks do not lean on the code
// under test. A folder that cannot be opened gives an empty set.
std::set<std::string> NamesIn(const std::string& path) {
  std::set<std::string> names;
  DIR* dir = ::opendir(path.c_str());
  if (dir == nullptr) return names;
  while (const dirent* record = ::readdir(dir)) {
    const std::string name = record->d_name;
    if (name != "." && name != "..") names.insert(name);
  }
  ::closedir(dir);
  return names;
}

TEST(FolderSearch, ListsEveryEntryWithItsKindAndSize) {
  TempTree tree;
  tree.File("plain", 2049);
  tree.File(".hidden", 5);
  tree.File("empty", 0);
  // 5 GiB + 1 is 5368709121 bytes, more than 32 bits hold, so a size narrowed anywhere on the way
  // would show.
  tree.File("sparse", (int64_t{5} << 30) + 1);
  tree.Folder("sub");
  tree.File("sub/inner", 100);
  tree.Link("to-file", "plain");
  tree.Link("to-folder", "sub");
  tree.Link("dangling", "nowhere");
  // Following this link fails in the system with too many levels. The table below expects that to
  // read as a file of no size with no lookup error, the same as the dangling link.
  tree.Link("self-loop", "self-loop");
  ASSERT_EQ(::mkfifo(tree.Path("pipe").c_str(), 0644), 0);

  // A time of our own, so the listing cannot pass by reading the clock.
  const timespec times[2] = {{1'000'000'000, 0}, {1'234'567'890, 0}};
  // The first time is the access time and the second the modification time; they differ, so a
  // listing that reports the wrong one is caught.
  ASSERT_EQ(::utimensat(AT_FDCWD, tree.Path("plain").c_str(), times, 0), 0);
  // Without AT_SYMLINK_NOFOLLOW the time would be set on "plain" again, and the link would keep
  // the moment it was made.
  ASSERT_EQ(::utimensat(AT_FDCWD, tree.Path("to-file").c_str(), times, AT_SYMLINK_NOFOLLOW), 0);

  FolderSearch search(tree.Root());
  ASSERT_TRUE(search.IsOpen());
  const auto entries = ListAll(search);

  // A link is listed as a link, a file of no size; followed, it is what it leads to.
  struct Expected {
    const char* name;
    bool isDirectory;
    bool isLink;
    int64_t size;
    // The kind and size after FollowLink; for an entry that is no link they equal the listed ones.
    bool followedIsDirectory;
    int64_t followedSize;
  };
  const Expected expected[] = {
      {"plain", false, false, 2049, false, 2049},
      {".hidden", false, false, 5, false, 5},
      {"empty", false, false, 0, false, 0},
      {"sparse", false, false, (int64_t{5} << 30) + 1, false, (int64_t{5} << 30) + 1},
      {"sub", true, false, 0, true, 0},
      {"to-file", false, true, 0, false, 2049},
      {"to-folder", false, true, 0, true, 0},
      {"dangling", false, true, 0, false, 0},
      {"self-loop", false, true, 0, false, 0},
      {"pipe", false, false, 0, false, 0},
  };
  // Equal counts, together with each expected name being found below, prove that nothing extra was
  // listed, "." and ".." included.
  ASSERT_EQ(entries.size(), std::size(expected));
  for (const Expected& e : expected) {
    SCOPED_TRACE(e.name);
    const auto found = entries.find(e.name);
    ASSERT_NE(found, entries.end());
    EXPECT_EQ(found->second.isDirectory, e.isDirectory);
    EXPECT_EQ(found->second.isLink, e.isLink);
    EXPECT_EQ(found->second.size, e.size);
    EXPECT_EQ(found->second.lookupError, 0);
    // FollowLink changes the entry in place, so it gets a copy and the listed values stay as they
    // were.
    DirEntry followed = found->second;
    search.FollowLink(followed);
    EXPECT_EQ(followed.isDirectory, e.followedIsDirectory);
    EXPECT_EQ(followed.size, e.followedSize);
    EXPECT_EQ(followed.lookupError, 0);
  }
  EXPECT_EQ(entries.at("plain").mtime, 1'234'567'890);
  EXPECT_EQ(entries.at("to-file").mtime, 1'234'567'890);  // the link's own time
  EXPECT_EQ(entries.at("sub").mtime, 0);                  // listed by type alone
  EXPECT_TRUE(IsListedAsLink(tree.Path("to-folder")));
  EXPECT_FALSE(IsListedAsLink(tree.Path("sub")));
}

// The system still reports "." and ".." for an empty folder, so Next has to pass over both before
// it says there is nothing.
TEST(FolderSearch, EmptyFolderListsNothing) {
  TempTree tree;
  FolderSearch search(tree.Root());
  ASSERT_TRUE(search.IsOpen());
  DirEntry entry;
  EXPECT_FALSE(search.Next(entry));
  EXPECT_EQ(search.Error(), 0);
}

TEST(FolderSearch, NamesComeThroughByteForByte) {
  // A POSIX name may hold any byte but '/' and NUL. "\xff\xfe\x80" and "caf\xe9" are not valid
  // UTF-8, so a listing that decodes or repairs names would fail here.
  const std::set<std::string> names = {
      "with space",  "100%",       "%PATH%",     "it's",         "say \"hi\"",
      "line\nbreak", "tab\there",  "back\\slash", "\xff\xfe\x80", "caf\xe9",
      "目录",        " leading",   "trailing ",  "-dash",        "a;b&c|d",
  };
  TempTree tree;
  for (const std::string& name : names) tree.File(name, 1);
  FolderSearch search(tree.Root());
  std::set<std::string> listed;
  for (const auto& [name, entry] : ListAll(search)) listed.insert(name);
  EXPECT_EQ(listed, names);
}

// A child is opened by one name below its parent, and its Path is the parent's path joined with
// that name. Its Id must equal that of the same folder opened by full path, and differ from its
// parent's and its sibling's.
TEST(FolderSearch, ChildOpensRelativeToItsParent) {
  TempTree tree;
  tree.File("a/b/deep", 3);
  tree.Folder("other");
  FolderSearch root(tree.Root());
  FolderSearch child(root, "a");
  ASSERT_TRUE(child.IsOpen());
  EXPECT_EQ(child.Path(), tree.Path("a"));

  FolderSearch byPath(tree.Path("a"));
  EXPECT_EQ(child.Id(), byPath.Id());
  EXPECT_NE(child.Id(), root.Id());
  EXPECT_NE(child.Id(), FolderSearch(root, "other").Id());

  FolderSearch grandchild(child, "b");
  ASSERT_TRUE(grandchild.IsOpen());
  EXPECT_EQ(grandchild.Path(), tree.Path("a/b"));
  const auto entries = ListAll(grandchild);
  ASSERT_EQ(entries.count("deep"), 1U);
  EXPECT_EQ(entries.at("deep").size, 3);
}

// Id follows the link while Path keeps the name that was used, so two searches with different
// paths can stand for one folder.
TEST(FolderSearch, ChildThroughLinkIsTheLinkedFolder) {
  TempTree tree;
  tree.Folder("real");
  tree.Link("link", "real");
  FolderSearch root(tree.Root());
  EXPECT_EQ(FolderSearch(root, "link").Id(), FolderSearch(root, "real").Id());
  EXPECT_EQ(FolderSearch(root, "link").Path(), tree.Path("link"));
}

TEST(FolderSearch, FailuresCarryTheSystemsReason) {
  TempTree tree;
  tree.File("file", 1);
  tree.Folder("locked");
  tree.Mode("locked", 0);
  struct Case {
    std::string path;
    int error;
    FailureKind kind;
  };
  const Case cases[] = {
      {tree.Path("missing"), ENOENT, FailureKind::Gone},
      {tree.Path("file"), ENOTDIR, FailureKind::NotAFolder},
      {tree.Path("missing/deeper"), ENOENT, FailureKind::Gone},
      {"", ENOENT, FailureKind::Gone},
      {std::string(5000, 'x'), ENAMETOOLONG, FailureKind::Other},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    FolderSearch search(c.path);
    EXPECT_FALSE(search.IsOpen());
    EXPECT_EQ(search.Error(), c.error);
    EXPECT_EQ(search.Failure(), c.kind);
    DirEntry entry;
    EXPECT_FALSE(search.Next(entry));
    // A child of a search that never opened fails too, without touching the system.
    FolderSearch child(search, "x");
    EXPECT_FALSE(child.IsOpen());
  }

  FolderSearch root(tree.Root());
  EXPECT_EQ(FolderSearch(root, "missing").Error(), ENOENT);
  EXPECT_EQ(FolderSearch(root, "file").Error(), ENOTDIR);
  // The failed children above were opened from this search; their errors stay with them and leave
  // the parent's state alone.
  EXPECT_EQ(root.Failure(), FailureKind::None);
  // Root reads every folder; a user without rights is told no.
  EXPECT_EQ(discsplit::testing::RunUnprivileged([&] {
              return std::to_string(static_cast<int>(FolderSearch(tree.Path("locked")).Failure()));
            }),
            std::to_string(static_cast<int>(FailureKind::Denied)));
}

TEST(FolderSearch, DestructorClosesTheFolder) {
  TempTree tree;
  tree.Folder("a");
  // NamesIn holds a descriptor of its own while it reads this folder. It is counted in each call
  // alike, so it cancels out in the comparisons.
  const auto openDescriptors = [] { return NamesIn("/proc/self/fd").size(); };
  const size_t before = openDescriptors();
  {
    FolderSearch root(tree.Root());
    FolderSearch child(root, "a");
    // Each open search holds exactly one descriptor, the child as well as the root.
    EXPECT_EQ(openDescriptors(), before + 2);
  }
  EXPECT_EQ(openDescriptors(), before);
}

TEST(FolderSearch, SearchesReadInTurnEachKeepTheirOwnEntries) {
  // Large enough that each folder takes several reads of the system's listing.
  constexpr int Files = 3000;
  TempTree tree;
  std::set<std::string> expectedA;
  std::set<std::string> expectedB;
  for (int i = 0; i < Files; ++i) {
    const std::string name = "entry-with-a-longish-name-" + std::to_string(i);
    tree.File("a/" + name, 1);
    // The "-b" ending and the size of 2 mark what belongs to folder b, so an entry that strays
    // from one search into the other shows by its name or its size.
    tree.File("b/" + name + "-b", 2);
    expectedA.insert(name);
    expectedB.insert(name + "-b");
  }
  tree.Folder("a/sub");
  expectedA.insert("sub");

  FolderSearch root(tree.Root());
  FolderSearch a(root, "a");
  FolderSearch b(root, "b");
  std::set<std::string> listedA;
  std::set<std::string> listedB;
  // Both searches fill this one entry in turn, so Next must set the size afresh: whatever a left
  // there must not survive into b's turn.
  DirEntry entry;
  bool moreA = true;
  bool moreB = true;
  while (moreA || moreB) {
    // The assignment inside the condition stops calling Next once this search has ended, while the
    // other may go on.
    if (moreA && (moreA = a.Next(entry))) listedA.insert(entry.name);
    if (moreB && (moreB = b.Next(entry))) {
      EXPECT_EQ(entry.size, 2) << entry.name;
      listedB.insert(entry.name);
      // A third search started and ended in between takes nothing from the other two.
      if (listedB.size() % 1000 == 0) {
        // Happens when b has listed 1000, 2000 and 3000 entries, so the third search runs both in
        // the middle of the others and at b's last entry.
        FolderSearch third(root, "a");
        EXPECT_EQ(ListAll(third).size(), expectedA.size());
      }
    }
  }
  EXPECT_EQ(listedA, expectedA);
  EXPECT_EQ(listedB, expectedB);
  EXPECT_FALSE(a.Next(entry));  // ended stays ended
  EXPECT_EQ(a.Error(), 0);
  // A search whose listing has ended still opens its children.
  EXPECT_TRUE(FolderSearch(a, "sub").IsOpen());
}

// Both tests follow links: a link counts as what it leads to, and a dangling one is neither file
// nor folder. "file/x" passes through a file and must come out as absent rather than as an error.
TEST(Files, ExistenceTests) {
  TempTree tree;
  tree.File("file", 1);
  tree.Folder("folder");
  tree.Link("link-to-file", "file");
  tree.Link("link-to-folder", "folder");
  tree.Link("dangling", "missing");
  struct Case {
    const char* relative;
    bool isFolder;
    bool isFile;
  };
  const Case cases[] = {
      {"file", false, true},           {"folder", true, false},       {"folder/", true, false},
      {"link-to-file", false, true},   {"link-to-folder", true, false}, {"dangling", false, false},
      {"missing", false, false},       {"file/x", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.relative);
    EXPECT_EQ(DirectoryExists(tree.Path(c.relative)), c.isFolder);
    EXPECT_EQ(FileExists(tree.Path(c.relative)), c.isFile);
  }
  EXPECT_FALSE(DirectoryExists(""));
  EXPECT_FALSE(FileExists(""));
}

TEST(Files, FindFileSize) {
  TempTree tree;
  tree.File("file", 4097);
  tree.File("big", (int64_t{5} << 30) + 3);
  tree.Folder("folder");
  tree.Link("link", "big");
  tree.Link("dangling", "missing");
  EXPECT_EQ(FindFileSize(tree.Path("file")), 4097);
  EXPECT_EQ(FindFileSize(tree.Path("big")), (int64_t{5} << 30) + 3);
  EXPECT_EQ(FindFileSize(tree.Path("link")), (int64_t{5} << 30) + 3);
  // Zero means that something stands at the name but has no size to count, as with a dangling link
  // or a folder; nullopt means that nothing is there.
  EXPECT_EQ(FindFileSize(tree.Path("dangling")), 0);
  EXPECT_EQ(FindFileSize(tree.Path("folder")), 0);
  EXPECT_EQ(FindFileSize(tree.Path("missing")), std::nullopt);
  EXPECT_EQ(FindFileSize(""), std::nullopt);
}

// Stands the process two levels down, in a/b, so that ".." has a known answer inside the tree.
class InFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    char buffer[4096];
    ASSERT_NE(::getcwd(buffer, sizeof buffer), nullptr);
    previous_ = buffer;
    tree_.Folder("a/b");
    ASSERT_EQ(::chdir(tree_.Path("a/b").c_str()), 0);
  }
  // Runs before tree_ is destroyed, so the process no longer stands in the tree by then. The saved
  // path is absolute and works even when a test has moved elsewhere or removed its working folder.
  void TearDown() override { EXPECT_EQ(::chdir(previous_.c_str()), 0); }

  TempTree tree_;
  std::string previous_;
};

// Works on the text of the path alone: "x", "y" and "c" are never created, yet they expand. A ".."
// at the root stays there, so "/../../etc" gives "/etc", and a trailing separator is kept, as in
// "x/".
TEST_F(InFolder, ExpandFileNameResolvesAgainstTheCurrentFolder) {
  const std::string here = tree_.Path("a/b");
  const std::string up = tree_.Path("a");
  struct Case {
    std::string path;
    std::string expanded;
  };
  const Case cases[] = {
      {"x", here + "/x"},
      {"./x", here + "/x"},
      {"x/./y", here + "/x/y"},
      {"x//y", here + "/x/y"},
      {"..", up},
      {"../c", up + "/c"},
      {"x/../y", here + "/y"},
      {".", here},
      {"", here},
      {"x/", here + "/x/"},
      {"/", "/"},
      {"/..", "/"},
      {"/../../etc", "/etc"},
      {"/usr/./lib/../share", "/usr/share"},
      {"//usr///share", "/usr/share"},
      {"with space/100%", here + "/with space/100%"},
  };
  for (const Case& c : cases) EXPECT_EQ(ExpandFileName(c.path), c.expanded) << c.path;
}

TEST_F(InFolder, ExpandFileNameResolvesDotDotByName) {
  tree_.Folder("elsewhere/deep");
  tree_.Link("a/b/link", tree_.Path("elsewhere/deep"));
  // The system would take "link/.." to "elsewhere"; by name it is the folder holding the link.
  EXPECT_EQ(ExpandFileName("link/.."), tree_.Path("a/b"));
}

// Here ".." is taken after the link has been followed. For "link/../deep/" the link leads to
// elsewhere/deep, ".." goes up to elsewhere, and "deep" comes back to elsewhere/deep without its
// trailing separator.
TEST_F(InFolder, ResolveFolderPathIsTheFolderTheSystemOpens) {
  tree_.Folder("elsewhere/deep");
  tree_.Link("a/b/link", tree_.Path("elsewhere/deep"));
  tree_.Write("a/b/file", "x");
  const struct {
    std::string path;
    std::string resolved;
  } cases[] = {
      {".", tree_.Path("a/b")},
      {"..", tree_.Path("a")},
      {"link", tree_.Path("elsewhere/deep")},
      {"link/..", tree_.Path("elsewhere")},  // not "a/b", as a lexical ".." would give
      {"link/../deep/", tree_.Path("elsewhere/deep")},
      {tree_.Path("a/b/link"), tree_.Path("elsewhere/deep")},
      {"/", "/"},
  };
  for (const auto& c : cases) EXPECT_EQ(ResolveFolderPath(c.path), c.resolved) << c.path;

  const struct {
    std::string path;
    int error;
  } failures[] = {{"missing", ENOENT}, {"file", ENOTDIR}, {"", ENOENT}};
  // The message below is compared word for word, so its language must be fixed for the whole loop.
  const InLanguage english(Language::English);
  for (const auto& c : failures) {
    try {
      (void)ResolveFolderPath(c.path);
      // Reached only when nothing was thrown; an exception of another type is not caught here and
      // fails the test by itself.
      ADD_FAILURE() << c.path;
    } catch (const FolderPathError& e) {
      EXPECT_EQ(std::string(e.what()), "Cannot find the full path of folder \"" + c.path +
                                           "\". " + std::strerror(c.error));
    }
  }
}

// A folder removed while it is the working folder has no name any more: "." must not turn
// into some other folder's path, nor stay relative.
TEST_F(InFolder, ResolveFolderPathRefusesARemovedWorkingFolder) {
  tree_.Folder("gone");
  ASSERT_EQ(::chdir(tree_.Path("gone").c_str()), 0);
  // The process may remove the folder it stands in; it stays there, but "." no longer has a name
  // to find.
  ASSERT_EQ(::rmdir(tree_.Path("gone").c_str()), 0);
  EXPECT_THROW((void)ResolveFolderPath("."), FolderPathError);
}

// getcwd and realpath stop at the system's path limit; the folder still has its full path.
TEST_F(InFolder, ResolveFolderPathBeyondThePathLimit) {
  // With a PATH_MAX of 4096 the chain has 4096 / 200 + 2 = 22 levels, each adding 201 bytes with
  // its separator: 4422 bytes before the tree's own path is counted.
  const std::string name(200, 'd');
  const std::string deepest = tree_.DeepChain("deep", name, PATH_MAX / 200 + 2);
  ASSERT_GT(deepest.size(), static_cast<size_t>(PATH_MAX));
  const int fd = ::open(tree_.Path("deep").c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::fchdir(fd), 0);
  ::close(fd);
  // Goes down one name at a time, because a chdir by the whole path would exceed the limit that
  // this test is about.
  for (int level = 0; level < PATH_MAX / 200 + 2; ++level) ASSERT_EQ(::chdir(name.c_str()), 0);
  EXPECT_EQ(ResolveFolderPath("."), deepest);
}

// A separator is added only when the folder part is neither empty nor already ends in one. An
// empty folder leaves the name relative instead of moving it to the root, and separators already
// present are not merged, as in "a//".
TEST(Files, JoinPathNeverDoublesTheSeparator) {
  struct Case {
    const char* dir;
    const char* name;
    const char* joined;
  };
  const Case cases[] = {
      {"a", "b", "a/b"},         {"a/", "b", "a/b"},         {"/", "b", "/b"},
      {"/x/y", "z w", "/x/y/z w"}, {"", "b", "b"},            {"a", "", "a/"},
      {"a//", "b", "a//b"},
  };
  for (const Case& c : cases) EXPECT_EQ(JoinPath(c.dir, c.name), c.joined) << c.dir << " + " << c.name;
}

TEST(Files, SystemTexts) {
  EXPECT_EQ(SystemErrorMessage(ENOENT), std::strerror(ENOENT));
  EXPECT_EQ(SystemErrorMessage(EACCES), std::strerror(EACCES));
  // A code the system does not know must still give some text, so a message never ends without a
  // reason.
  EXPECT_FALSE(SystemErrorMessage(123456).empty());
  EXPECT_EQ(SystemText("目录"), "目录");
}

// The reasons a user meets most speak the run's language; in English they are the C library's
// own words. Any other stays the system's.
TEST(Files, ErrorReasonsInTheRunsLanguage) {
  const struct {
    int code;
    const char* chinese;
  } cases[] = {
      {ENOENT, "没有那个文件或目录"}, {EACCES, "权限不够"},     {ENOSPC, "设备上没有空间"},
      {EROFS, "只读文件系统"},       {EISDIR, "是一个目录"},   {ENOTDIR, "不是目录"},
      {EEXIST, "文件已存在"},        {ELOOP, "符号链接的层数过多"}, {EDQUOT, "超出磁盘限额"},
  };
  for (const auto& c : cases) {
    {
      // The inner block ends this object before the English one is made, so the two settings do
      // not overlap.
      const InLanguage chinese(Language::Chinese);
      EXPECT_EQ(ErrorReason(c.code), c.chinese) << c.code;
    }
    const InLanguage english(Language::English);
    EXPECT_EQ(ErrorReason(c.code), std::strerror(c.code)) << c.code;
  }
  const InLanguage chinese(Language::Chinese);
  // EPROTO is not among the translated reasons, so the C library's words come through even in a
  // Chinese run.
  EXPECT_EQ(ErrorReason(EPROTO), std::strerror(EPROTO));
}

TEST(Files, LinkTargetIsWhatTheLinkHolds) {
  TempTree tree;
  tree.Write("file", "x");
  // 307 bytes, with a byte that is not UTF-8 and a line break among them. The system stores a
  // link's target without checking it, so the target need not exist or even be a possible name.
  const std::string longTarget = std::string(300, 'x') + "/\xff\n/end";  // past a first read
  const struct {
    std::string name;
    std::string target;
  } cases[] = {{"plain", "file"}, {"dangling", "../nowhere"}, {"long", longTarget}};
  for (const auto& c : cases) {
    tree.Link(c.name, c.target);
    // Starts at a value that is not success, so the check for 0 proves that LinkTarget sets it.
    // The failure loop below starts from 0 for the same reason.
    int error = -1;
    EXPECT_EQ(LinkTarget(tree.Path(c.name), error), c.target) << c.name;
    EXPECT_EQ(error, 0);
  }
  // EINVAL is the system's answer when the name exists but is no link, which keeps it apart from a
  // missing name.
  for (const auto& [name, code] : {std::pair<std::string, int>{"file", EINVAL}, {"missing", ENOENT}}) {
    int error = 0;
    EXPECT_FALSE(LinkTarget(tree.Path(name), error)) << name;
    EXPECT_EQ(error, code) << name;
  }
}

class WriteFile : public ::testing::Test {
 protected:
  // A fixed mask makes the permissions of new files independent of the shell that started the run.
  void SetUp() override { previousMask_ = ::umask(022); }
  void TearDown() override { ::umask(previousMask_); }

  // Nothing but `names` is left in the tree's root: no temporary file survives.
  void ExpectOnly(const std::set<std::string>& names) const { EXPECT_EQ(NamesIn(tree_.Root()), names); }

  TempTree tree_;
  mode_t previousMask_ = 0;
};

// The temporary name beside the target must fit wherever the target's own name fits.
TEST_F(WriteFile, LongestNameTheSystemAllows) {
  // With the three bytes of ".sh" the name is exactly NAME_MAX long, so a temporary name made by
  // adding anything to it would be refused.
  const std::string longest(NAME_MAX - 3, 'n');
  WriteFileReplacing(tree_.Path(longest + ".sh"), "#!/bin/sh\n", true);
  EXPECT_EQ(ReadWhole(tree_.Path(longest + ".sh")), "#!/bin/sh\n");
  ExpectOnly({longest + ".sh"});
}

TEST_F(WriteFile, CreatesAndReplaces) {
  const std::string name = tree_.Path("plan.bat");
  WriteFileReplacing(name, "md 0001\r\nmd 0002\r\n", false);
  EXPECT_EQ(ReadWhole(name), "md 0001\r\nmd 0002\r\n");
  WriteFileReplacing(name, "md 0001\r\n", false);
  EXPECT_EQ(ReadWhole(name), "md 0001\r\n");  // nothing of the longer text remains
  WriteFileReplacing(name, "", false);
  EXPECT_EQ(ReadWhole(name), "");
  // The length is given because the text begins with a NUL byte; built from the pointer alone, the
  // string would be empty.
  const std::string bytes("\0\xff\r\n\x80", 5);
  WriteFileReplacing(name, bytes, false);
  EXPECT_EQ(ReadWhole(name), bytes);
  ExpectOnly({"plan.bat"});
}

TEST_F(WriteFile, PermissionsFollowTheMask) {
  struct Case {
    mode_t mask;
    bool executable;
    mode_t mode;
  };
  // The mask takes bits away from 0666, or from 0777 for an executable: 0666 without 002 is 0664,
  // and 0777 without 077 is 0700.
  const Case cases[] = {
      {022, false, 0644}, {022, true, 0755}, {077, true, 0700}, {002, false, 0664}, {0, true, 0777},
  };
  for (const Case& c : cases) {
    ::umask(c.mask);
    const std::string name = tree_.Path("script");
    ::unlink(name.c_str());
    // The name was just removed, so the mode measured is that of a new file and not one carried
    // over from the previous case.
    WriteFileReplacing(name, "x", c.executable);
    struct stat st {};
    ASSERT_EQ(::stat(name.c_str(), &st), 0);
    // 07777 also keeps the set-user, set-group and sticky bits, so none of those may be set
    // either.
    EXPECT_EQ(st.st_mode & 07777, c.mode) << std::oct << c.mask << " " << c.executable;
  }
}

TEST_F(WriteFile, WritesThroughALink) {
  tree_.File("target.bat", 10);
  tree_.Link("link.bat", "target.bat");
  WriteFileReplacing(tree_.Path("link.bat"), "new", false);
  EXPECT_EQ(ReadWhole(tree_.Path("target.bat")), "new");
  struct stat st {};
  // lstat looks at the link itself; stat would follow it and could not tell whether the link had
  // been replaced by a file.
  ASSERT_EQ(::lstat(tree_.Path("link.bat").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  ExpectOnly({"target.bat", "link.bat"});
}

TEST_F(WriteFile, FailureNamesTheFileAndTheReasonAndLeavesNothing) {
  tree_.Folder("folder");
  const struct {
    std::string name;
    int error;
    std::string shown;  // as typed; a line break spelt out
  } cases[] = {
      {tree_.Path("missing/plan.bat"), ENOENT, tree_.Path("missing/plan.bat")},
      {"", ENOENT, ""},
      {tree_.Path("missing/back\\slash\nplan.sh"), ENOENT,
       tree_.Path("missing/back\\slash\\nplan.sh")},
  };
  // In the last case the real line break is shown as a backslash and an n, which keeps the message
  // on one line, while the backslash already in the name is not doubled.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      WriteFileReplacing(c.name, "md 0001\r\n", false);
      ADD_FAILURE() << "no failure";
    } catch (const FileCreateError& e) {
      EXPECT_EQ(std::string(e.what()),
                "Cannot create file \"" + c.shown + "\". " + std::strerror(c.error));
    }
  }
  // The folder "missing" was not created on the way to the failure either.
  ExpectOnly({"folder"});
}

// What stands at a name: its kind, its identity and where a link leads.
std::string Identity(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return "missing";
  // The inode number gives away a replacement: a new file renamed over the name has another one,
  // even with the same mode and size.
  std::string identity = std::to_string(st.st_mode) + ":" + std::to_string(st.st_ino) + ":" +
                         std::to_string(st.st_rdev) + ":" + std::to_string(st.st_size);
  if (S_ISLNK(st.st_mode)) {
    char target[PATH_MAX] = {};
    // readlink ends its result with no NUL and returns -1 on failure, so the length comes from its
    // return value, raised to 0 where negative.
    identity += ":" + std::string(target, static_cast<size_t>(std::max<ssize_t>(
                                              ::readlink(path.c_str(), target, sizeof target), 0)));
  }
  return identity;
}

// Renaming a finished file over the name would put a file where a device, a pipe, a socket or a
// link stood; writing through a link that leads to no file cannot be done in one piece.
TEST_F(WriteFile, WhatIsNoFileIsRefusedInPlainWordsAndLeftAsItWas) {
  tree_.Folder("folder");
  tree_.File("folder/keep", 3);
  tree_.File("file", 1);
  tree_.Fifo("fifo");
  tree_.Socket("sock");
  // Making a device node takes rights that the run may lack; the device case is added further down
  // only if it worked.
  const bool device = tree_.NullDevice("null");
  tree_.Link("to-folder", "folder");
  tree_.Link("to-fifo", "fifo");
  tree_.Link("to-sock", tree_.Path("sock"));
  tree_.Link("dangling", "missing");
  tree_.Link("loop", "loop");
  tree_.Link("to-link-to-fifo", "to-fifo");

  const std::string IsAFolder = "That is a folder; give the name of a file in it.";
  const std::string EndsInSeparator =
      "The name ends in a separator, so it names a folder; give the name of a file.";
  const std::string LinkToNoFile = "That is a link that leads to no file; it was left as it is.";
  struct Case {
    std::string name;
    std::string reason;
  };
  // A folder that exists is reported as a folder even when the name ends in a separator. The
  // separator itself is the reason only where a file or nothing stands, as with "file/" and
  // "missing/".
  std::vector<Case> cases = {
      {"folder", IsAFolder},
      {"folder/", IsAFolder},
      {"folder/.", IsAFolder},
      {"folder/..", IsAFolder},
      {"file/", EndsInSeparator},
      {"missing/", EndsInSeparator},
      {"file/plan.sh", "Part of the path to it is a file, not a folder."},
      {"fifo", "That is a named pipe, not a file; it was left as it is."},
      {"sock", "That is a socket, not a file; it was left as it is."},
      {"to-folder", LinkToNoFile},
      {"to-fifo", LinkToNoFile},
      {"to-sock", LinkToNoFile},
      {"to-link-to-fifo", LinkToNoFile},
      {"dangling", LinkToNoFile},
      {"loop", LinkToNoFile},
  };
  if (device) cases.push_back({"null", "That is a device, not a file; it was left as it is."});

  // Taken once everything is set up and before the first write, so whatever appears or vanishes
  // later counts as a change.
  const std::set<std::string> names = NamesIn(tree_.Root());
  std::map<std::string, std::string> before;
  for (const std::string& name : names) before[name] = Identity(tree_.Path(name));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = tree_.Path(c.name);
    try {
      WriteFileReplacing(path, "#!/bin/sh\n", true);
      ADD_FAILURE() << "no failure";
    } catch (const FileCreateError& e) {
      EXPECT_EQ(std::string(e.what()), "Cannot create file \"" + path + "\". " + c.reason);
    }
    // All names are checked after each case, so damage to a neighbour is reported under the case
    // that caused it.
    for (const std::string& name : names) EXPECT_EQ(Identity(tree_.Path(name)), before[name]);
  }
  ExpectOnly(names);
  EXPECT_EQ(NamesIn(tree_.Path("folder")), std::set<std::string>{"keep"});
}

// Each relative target counts from the folder that holds its link, not from the working folder:
// elsewhere/second leads to real/first, and that leads to real/plan.sh.
TEST_F(WriteFile, WritesThroughAChainOfLinksFromAnotherFolder) {
  tree_.File("real/plan.sh", 10);
  tree_.Link("real/first", "plan.sh");
  tree_.Link("elsewhere/second", "../real/first");
  const std::string before = Identity(tree_.Path("elsewhere/second"));
  WriteFileReplacing(tree_.Path("elsewhere/second"), "new", true);
  EXPECT_EQ(ReadWhole(tree_.Path("real/plan.sh")), "new");
  EXPECT_EQ(Identity(tree_.Path("elsewhere/second")), before);
  // The names beside the final target are checked, as a temporary file for the rename would have
  // to share a file system with it.
  EXPECT_EQ(NamesIn(tree_.Path("real")), (std::set<std::string>{"first", "plan.sh"}));
}

// What keeps images and path lists out of the folder they are made from.
TEST(IsWithinFolder, ComparesWholeNamesAsTheSystemResolvesThem) {
  TempTree tree;
  tree.Folder("photos/2019");
  tree.Folder("photos2");
  tree.Link("elsewhere", tree.Path("photos/2019"));
  const std::string photos = tree.Path("photos");
  // The inner path need not exist: its existing part is resolved and the rest follows by name.
  // "elsewhere/out" becomes photos/2019/out and is inside, while "photos/2019/../../photos2"
  // leaves the folder again.
  const struct {
    std::string inner;
    bool within;
  } cases[] = {
      {photos, true},
      {photos + "/", true},
      {tree.Path("photos/2019"), true},
      {tree.Path("photos/not-made-yet/out"), true},
      {tree.Path("photos/2019/../../photos2"), false},
      {tree.Path("photos2"), false},  // a longer name that starts the same
      {tree.Path("elsewhere/out"), true},  // a link into the folder
      {tree.Root(), false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsWithinFolder(c.inner, photos), c.within) << c.inner;
  // A trailing separator on the outer folder makes no difference, and a folder counts as within
  // itself.
  EXPECT_TRUE(IsWithinFolder(photos, photos + "/"));
}

}  // namespace
}  // namespace discsplit
