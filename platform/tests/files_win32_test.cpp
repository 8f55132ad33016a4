// The file services on Windows: wide names, attributes, the ANSI code page, long paths.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <vector>

#include "discsplit/platform/files.h"
#include "temp_tree.h"

namespace discsplit {
namespace {

using discsplit::testing::TempTree;

// One wide unit per narrow byte is always room enough in an ANSI code page, so the buffer is made
// that long and then cut to the length returned. Empty or unconvertible input gives an empty
// string.
std::wstring Wide(const std::string& narrow) {
  std::wstring wide(narrow.size(), L'\0');
  const int length = ::MultiByteToWideChar(CP_ACP, 0, narrow.data(), static_cast<int>(narrow.size()),
                                           wide.data(), static_cast<int>(wide.size()));
  wide.resize(length > 0 ? static_cast<size_t>(length) : 0);
  return wide;
}

// Files and folders whose names the narrow test helpers cannot spell.
void MakeWideFolder(const TempTree& tree, const std::wstring& name) {
  // A failed ASSERT returns only from this helper; the calling test goes on and fails again at its
  // own checks.
  ASSERT_NE(::CreateDirectoryW((Wide(tree.Root()) + L"\\" + name).c_str(), nullptr), 0);
}
void MakeWideFile(const TempTree& tree, const std::wstring& relative, size_t bytes) {
  // Share mode 0 keeps others from opening the file while it is written, so it has to be closed
  // before a test looks at it.
  const HANDLE file = ::CreateFileW((Wide(tree.Root()) + L"\\" + relative).c_str(), GENERIC_WRITE,
                                    0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  const std::string data(bytes, 'w');
  DWORD written = 0;
  EXPECT_NE(::WriteFile(file, data.data(), static_cast<DWORD>(data.size()), &written, nullptr), 0);
  ::CloseHandle(file);
}

void SetAttributes(const std::string& path, DWORD bits) {
  // The call replaces the whole set of attributes and does not add to it, so callers pass each bit
  // they want to remain.
  ASSERT_NE(::SetFileAttributesW(Wide(path).c_str(), bits), 0) << path;
}

// The map is keyed by the narrow name. Two files whose names both came out as "?" would be
// reported as listed twice, so a folder with several such names needs a loop of its own.
std::map<std::string, DirEntry> ListAll(FolderSearch& search) {
  std::map<std::string, DirEntry> entries;
  DirEntry entry;
  while (search.Next(entry)) {
    EXPECT_TRUE(entries.emplace(entry.name, entry).second) << "listed twice: " << entry.name;
  }
  EXPECT_EQ(search.Error(), 0);
  return entries;
}

std::string ReadWhole(const std::string& path) {
  // Opened by its wide name, as the tests set files up. A file that cannot be opened reads as an
  // empty string, just like an empty file.
  std::ifstream in(Wide(path).c_str(), std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Relies on FolderSearch itself; a folder that does not open fails the error check in ListAll
// instead of passing for an empty one.
std::set<std::string> NamesIn(const std::string& path) {
  FolderSearch search(path);
  std::set<std::string> names;
  for (const auto& [name, entry] : ListAll(search)) names.insert(name);
  return names;
}

// The code page this run was started in, when the script that starts it says so.
TEST(Win32Text, RunsInTheCodePageItWasStartedFor) {
  // Later tests choose their cases by the active code page and skip when they have none for it. A
  // run started in the wrong code page would therefore only skip, unless this test fails.
  const char* expected = std::getenv("DISCSPLIT_EXPECT_ACP");
  if (expected == nullptr) GTEST_SKIP() << "no code page asked for";
  EXPECT_EQ(::GetACP(), static_cast<UINT>(std::strtoul(expected, nullptr, 10)));
}

TEST(FolderSearch, ListsEveryEntryWithItsKindAndSize) {
  TempTree tree;
  tree.File("plain", 2049);
  tree.File("hidden", 5);
  tree.File("system", 7);
  tree.File("empty", 0);
  // The system reports a size in two halves of 32 bits. 5 GiB + 1 has 1 in the high half, so a
  // listing that dropped it would give 1073741825.
  tree.File("sparse", (int64_t{5} << 30) + 1);
  tree.Folder("sub");
  tree.File("sub/inner", 100);
  SetAttributes(tree.Path("hidden"), FILE_ATTRIBUTE_HIDDEN);
  // Hidden and system entries have to be listed like the others, since they take up space too.
  SetAttributes(tree.Path("system"), FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_HIDDEN);
  SetAttributes(tree.Path("sub"), FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN);

  FolderSearch search(tree.Root());
  ASSERT_TRUE(search.IsOpen()) << search.Error();
  const auto entries = ListAll(search);

  // The pair holds whether the entry is a folder and its size in bytes.
  const std::map<std::string, std::pair<bool, int64_t>> expected = {
      {"plain", {false, 2049}}, {"hidden", {false, 5}},
      {"system", {false, 7}},   {"empty", {false, 0}},
      {"sparse", {false, (int64_t{5} << 30) + 1}}, {"sub", {true, 0}},
  };
  ASSERT_EQ(entries.size(), expected.size());
  for (const auto& [name, kindAndSize] : expected) {
    SCOPED_TRACE(name);
    const auto found = entries.find(name);
    ASSERT_NE(found, entries.end());
    EXPECT_EQ(found->second.isDirectory, kindAndSize.first);
    EXPECT_EQ(found->second.size, kindAndSize.second);
    EXPECT_FALSE(found->second.isLink);
    EXPECT_EQ(found->second.lookupError, 0);
    EXPECT_EQ(found->second.nameError, 0);
  }

  // Seconds since 1970 from the record's last write: a time of our own, set on the file.
  {
    const std::wstring path = Wide(tree.Path("plain"));
    const HANDLE file = ::CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr,
                                      OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    // 1234567890 seconds after 1970, in 100 ns steps after 1601.
    const uint64_t steps = (uint64_t{1'234'567'890} + 11'644'473'600u) * 10'000'000u;
    // FILETIME takes the low 32 bits first and then the high ones; the first cast cuts the rest
    // away on purpose.
    const FILETIME written{static_cast<DWORD>(steps), static_cast<DWORD>(steps >> 32)};
    const bool set = ::SetFileTime(file, nullptr, nullptr, &written) != 0;
    ::CloseHandle(file);
    // Checked only after the handle is closed, because a failed ASSERT returns at once and would
    // leave the file open.
    ASSERT_TRUE(set);
    // The first search is at its end and read its records before the time was set, so a new one is
    // needed.
    FolderSearch again(tree.Root());
    EXPECT_EQ(ListAll(again).at("plain").mtime, 1'234'567'890);
  }
}

TEST(FolderSearch, EmptyFolderListsNothing) {
  TempTree tree;
  tree.Folder("empty");
  // A folder below a drive's root still yields "." and ".." to the system's search, and both have
  // to be passed over before the end is reported.
  FolderSearch search(tree.Path("empty"));
  ASSERT_TRUE(search.IsOpen());
  DirEntry entry;
  EXPECT_FALSE(search.Next(entry));
  EXPECT_EQ(search.Error(), 0);
  EXPECT_FALSE(search.Next(entry)) << "stays at its end";
}

TEST(FolderSearch, ChildOpensByTheListedName) {
  TempTree tree;
  // These characters mean something to the command interpreter but are ordinary in a file name, so
  // they must reach the system unchanged.
  tree.File("a b%&^!()/x y/deep", 3000);
  FolderSearch root(tree.Root());
  DirEntry entry;
  // The tree holds a single entry, so the first one listed must be it and no order is assumed.
  ASSERT_TRUE(root.Next(entry));
  ASSERT_EQ(entry.name, "a b%&^!()");
  const FolderSearch child(root, entry.name);
  ASSERT_TRUE(child.IsOpen()) << child.Error();
  EXPECT_EQ(child.Path(), tree.Path("a b%&^!()"));
  // Opened again by a name that was not the last one listed.
  FolderSearch grandChild(child, "x y");
  ASSERT_TRUE(grandChild.IsOpen()) << grandChild.Error();
  EXPECT_EQ(ListAll(grandChild).at("deep").size, 3000);
}

TEST(FolderSearch, ChildNameIsOneNameNeverAPath) {
  TempTree tree;
  tree.File("sub/file", 1);
  // Gives "..\\other" and "../other" a real folder to reach, so their failure comes from refusing
  // the name and not from a missing folder.
  tree.File("other/file", 1);
  const FolderSearch root(tree.Path("sub"));
  ASSERT_TRUE(root.IsOpen());
  // The system's search takes a pattern, so "*" and "fil?" would match the file in "sub" if they
  // were passed on. Each of these names is answered with the same fixed error.
  for (const char* name : {"..", ".", "..\\other", "../other", "*", "fil?", ""}) {
    SCOPED_TRACE(name);
    const FolderSearch child(root, name);
    EXPECT_FALSE(child.IsOpen());
    EXPECT_EQ(child.Error(), ERROR_INVALID_NAME);
  }
}

TEST(FolderSearch, FailuresCarryTheSystemsReason) {
  TempTree tree;
  tree.File("file", 1);
  struct Case {
    std::string path;
    int error;
    FailureKind kind;  // what the survey acts on, alike on every system
  };
  // The system tells a missing last name from a missing folder on the way to it, so "missing" and
  // "missing/deeper" carry different codes; both map to Gone. "fil*" would match "file" if it were
  // taken as a pattern.
  const std::vector<Case> cases = {
      {tree.Path("missing"), ERROR_FILE_NOT_FOUND, FailureKind::Gone},
      {tree.Path("missing/deeper"), ERROR_PATH_NOT_FOUND, FailureKind::Gone},
      {tree.Path("file"), ERROR_DIRECTORY, FailureKind::NotAFolder},
      {tree.Path("fil*"), ERROR_INVALID_NAME, FailureKind::Other},
      {"", ERROR_PATH_NOT_FOUND, FailureKind::Gone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    FolderSearch search(c.path);
    EXPECT_FALSE(search.IsOpen());
    EXPECT_EQ(search.Error(), c.error);
    EXPECT_EQ(search.Failure(), c.kind);
    DirEntry entry;
    EXPECT_FALSE(search.Next(entry));
    // A child of a search that failed fails the same way.
    const FolderSearch child(search, "x");
    // The child takes over its parent's code, so the first reason for the failure is the one that
    // gets reported.
    EXPECT_EQ(child.Error(), c.error);
  }
}

TEST(FolderSearch, IdTellsFoldersApart) {
  TempTree tree;
  tree.Folder("a");
  tree.Folder("b");
  const FolderSearch a(tree.Path("a"));
  // Another spelling of the same folder: the Id must come from the folder itself and not from the
  // text of its path.
  const FolderSearch aAgain(tree.Path("b/../a"));
  const FolderSearch b(tree.Path("b"));
  // The comparisons mean something only for searches that opened, so this stops the test before
  // them.
  ASSERT_TRUE(a.IsOpen() && aAgain.IsOpen() && b.IsOpen());
  EXPECT_EQ(a.Id(), aAgain.Id());
  EXPECT_NE(a.Id(), b.Id());
  const FolderSearch root(tree.Root());
  const FolderSearch aAsChild(root, "a");
  EXPECT_EQ(aAsChild.Id(), a.Id());
}

// Names cross into the table and the script in the ANSI code page. A name that code page cannot
// hold exactly is marked and shown with '?', never with a look-alike that names another file.
TEST(FolderSearch, NamesComeInTheAnsiCodePage) {
  struct Case {
    UINT codePage;
    std::wstring name;
    std::string narrow;
    // Whether the code page holds the name without loss; it decides what the narrow path can reach
    // in the checks below.
    bool exact;
  };
  const std::vector<Case> cases = {
      {1252, L"caf\u00e9", "caf\xe9", true},
      {1252, L"\u0101", "?", false},  // best fit would give "a"
      {1252, L"\u4e2d\u6587", "??", false},
      {1252, L"\u05d0x", "?x", false},
      {936, L"\u4e2d\u6587", "\xd6\xd0\xce\xc4", true},
      {936, L"\u4e57", "\x81\x5c", true},  // its second byte is a backslash
      {936, L"caf\u00e9", "caf\xa8\xa6", true},
      {936, L"\u0101", "\xa8\xa1", true},
      {936, L"\u05d0x", "?x", false},
  };
  const UINT codePage = ::GetACP();
  bool any = false;
  for (const Case& c : cases) {
    // The expected bytes belong to one code page: "é" is the single byte E9 in 1252 but the pair
    // A8 A6 in 936. Cases for any other page are passed over.
    if (c.codePage != codePage) continue;
    any = true;
    SCOPED_TRACE(c.narrow);
    TempTree tree;
    MakeWideFolder(tree, c.name);
    MakeWideFile(tree, c.name + L"\\inner", 3000);

    FolderSearch root(tree.Root());
    DirEntry entry;
    ASSERT_TRUE(root.Next(entry));
    EXPECT_EQ(entry.name, c.narrow);
    EXPECT_TRUE(entry.isDirectory);
    EXPECT_EQ(entry.nameError == 0, c.exact);
    if (!c.exact) {
      EXPECT_EQ(entry.nameError, ERROR_NO_UNICODE_TRANSLATION);
    }

    // Right after the listing the folder opens by its exact name, whatever the narrow one lost.
    FolderSearch child(root, entry.name);
    ASSERT_TRUE(child.IsOpen()) << child.Error();
    EXPECT_EQ(ListAll(child).at("inner").size, 3000);
    // The narrow path works only where the name was exact.
    const std::string path = JoinPath(tree.Root(), entry.name);
    // A '?' cannot occur in a Windows file name, so a path with a lost character must be taken as
    // naming nothing rather than be tried as a pattern.
    EXPECT_EQ(DirectoryExists(path), c.exact);
    EXPECT_EQ(FolderSearch(path).IsOpen(), c.exact);
    EXPECT_EQ(FindFileSize(JoinPath(path, "inner")).has_value(), c.exact);
  }
  if (!any) GTEST_SKIP() << "no cases for code page " << codePage;
}

TEST(FolderSearch, LostNameNeverReachesALookAlike) {
  if (::GetACP() != 1252) GTEST_SKIP() << "needs a code page without U+0101";
  TempTree tree;
  // "a" is what best-fit conversion makes of U+0101 in code page 1252, so this file is the one a
  // careless conversion would reach.
  tree.File("a", 1);
  MakeWideFile(tree, L"\u0101", 5000);
  DirEntry entry;
  FolderSearch root(tree.Root());
  std::map<std::string, int> nameErrors;
  while (root.Next(entry)) nameErrors[entry.name] = entry.nameError;
  // With best fit both entries would be called "a" and the map would hold only one. The order of
  // listing does not matter, because the map sorts by name.
  EXPECT_EQ(nameErrors, (std::map<std::string, int>{{"a", 0}, {"?", ERROR_NO_UNICODE_TRANSLATION}}));
  EXPECT_FALSE(FileExists(tree.Path("?")));
  // As a pattern, "?" matches any name of one character and would find the file "a".
  EXPECT_FALSE(FindFileSize(tree.Path("?")).has_value()) << "'?' must not match as a wildcard";
}

TEST(FolderSearch, LinkToAFolderIsWalkedAsAFolder) {
  TempTree tree;
  tree.File("target/inner", 10);
  try {
    // Making a link may need rights that the account lacks; the exception then turns the test into
    // a skip and not a failure.
    tree.Link("link", tree.Path("target"));
  } catch (const std::exception& e) {
    GTEST_SKIP() << "no folder links here: " << e.what();
  }
  FolderSearch root(tree.Root());
  const auto entries = ListAll(root);
  ASSERT_EQ(entries.count("link"), 1U);
  // The link is listed as a folder straight away, so a walk goes into it without a separate step
  // to follow it.
  EXPECT_TRUE(entries.at("link").isDirectory);
  EXPECT_TRUE(DirectoryExists(tree.Path("link")));
  const FolderSearch through(root, "link");
  ASSERT_TRUE(through.IsOpen()) << through.Error();
  // The link and its target share one Id, by which a walk can tell that it has reached the same
  // folder twice.
  EXPECT_EQ(through.Id(), FolderSearch(tree.Path("target")).Id());
}

TEST(Files, ExistenceTests) {
  TempTree tree;
  tree.File("file", 1);
  tree.File("hidden", 1);
  tree.Folder("folder");
  SetAttributes(tree.Path("hidden"), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
  struct Case {
    std::string path;
    bool folder;
    bool file;
  };
  // Hidden and system files count as files. "fil?" and "*" would match entries of this folder as
  // patterns, so a false here shows that the names are taken literally.
  const std::vector<Case> cases = {
      {tree.Path("file"), false, true},
      {tree.Path("hidden"), false, true},
      {tree.Path("folder"), true, false},
      {tree.Root() + "\\\\folder", true, false},  // a root's own backslash and one more
      {tree.Path("missing"), false, false},
      {tree.Path("fil?"), false, false},
      {tree.Path("*"), false, false},
      {"", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(DirectoryExists(c.path), c.folder);
    EXPECT_EQ(FileExists(c.path), c.file);
  }
}

TEST(Files, FindFileSize) {
  TempTree tree;
  // The low 32 bits of this size are 2049, the same as for "small", so losing the high half would
  // make the two files look alike.
  tree.File("sparse", (int64_t{4} << 30) + 2049);
  tree.File("small", 2049);
  tree.File("hidden", 3);
  tree.Folder("folder");
  SetAttributes(tree.Path("hidden"), FILE_ATTRIBUTE_HIDDEN);
  struct Case {
    std::string path;
    std::optional<int64_t> size;
  };
  // A folder is there and counts 0, while a missing name, a pattern or an empty path gives no size
  // at all. "sm*" and "smal?" would both match "small".
  const std::vector<Case> cases = {
      {tree.Path("sparse"), (int64_t{4} << 30) + 2049},
      {tree.Path("small"), 2049},
      {tree.Path("hidden"), 3},
      {tree.Path("folder"), 0},
      {tree.Path("missing"), std::nullopt},
      {tree.Path("sm*"), std::nullopt},
      {tree.Path("smal?"), std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(FindFileSize(c.path), c.size);
  }
}

// Paths past the usual limit of 260 characters still work, the narrow path as given.
TEST(Files, LongPaths) {
  TempTree tree;
  std::string relative;
  // Eight names of 40 characters and the seven separators between them make 327 characters, over
  // the limit before the tree's own path is added.
  for (int level = 0; level < 8; ++level) {
    relative += (level == 0 ? "" : "/") + std::string(40, static_cast<char>('a' + level));
  }
  tree.File(relative + "/leaf", 2049);
  const std::string deep = tree.Path(relative);
  ASSERT_GT(deep.size(), size_t{MAX_PATH});

  EXPECT_TRUE(DirectoryExists(deep));
  EXPECT_TRUE(FileExists(JoinPath(deep, "leaf")));
  EXPECT_EQ(FindFileSize(JoinPath(deep, "leaf")), 2049);
  FolderSearch direct(deep);
  ASSERT_TRUE(direct.IsOpen()) << direct.Error();
  EXPECT_EQ(ListAll(direct).at("leaf").size, 2049);

  // Down from the root one child at a time.
  std::vector<std::unique_ptr<FolderSearch>> chain;
  // Holding the searches by pointer keeps each parent alive at a fixed address while the vector
  // grows.
  chain.push_back(std::make_unique<FolderSearch>(tree.Root()));
  for (int level = 0; level < 8; ++level) {
    chain.push_back(std::make_unique<FolderSearch>(
        *chain.back(), std::string(40, static_cast<char>('a' + level))));
    ASSERT_TRUE(chain.back()->IsOpen()) << level << ": " << chain.back()->Error();
  }
  EXPECT_EQ(chain.back()->Path(), deep);
  EXPECT_EQ(chain.back()->Id(), direct.Id());

  const std::string script = JoinPath(deep, "plan.bat");
  WriteFileReplacing(script, "md 0001\r\n", false);
  // "md 0001" and its line end are nine bytes.
  EXPECT_EQ(FindFileSize(script), 9);
}

class InFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    wchar_t buffer[MAX_PATH];
    ASSERT_GT(::GetCurrentDirectoryW(MAX_PATH, buffer), 0U);
    // Kept in wide form, so a folder whose name the code page cannot hold can still be restored.
    saved_ = buffer;
    tree_.Folder("sub");
    ASSERT_NE(::SetCurrentDirectoryW(Wide(tree_.Root()).c_str()), 0);
  }
  // Leaves the tree before tree_ is destroyed, since Windows does not remove a folder that is a
  // process's current one.
  void TearDown() override { ::SetCurrentDirectoryW(saved_.c_str()); }

  TempTree tree_;
  std::wstring saved_;
};

TEST_F(InFolder, ExpandFileNameResolvesAgainstTheCurrentFolder) {
  struct Case {
    std::string path;
    std::string expanded;
  };
  // Forward slashes become backslashes and repeated ones are merged, but "D:\\" keeps its own:
  // "D:" alone would mean the current folder on that drive. None of the named files needs to
  // exist.
  const std::vector<Case> cases = {
      {"a.iso", tree_.Path("a.iso")},
      {"sub\\..\\b", tree_.Path("b")},
      {"sub/./c", tree_.Path("sub\\c")},
      {".", tree_.Root()},
      {"C:\\x\\..\\y", "C:\\y"},
      {"C:\\\\y", "C:\\y"},
      {"D:\\", "D:\\"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(ExpandFileName(c.path), c.expanded);
  }
}

TEST(Files, JoinPathIsPlainConcatenation) {
  struct Case {
    std::string dir;
    std::string name;
    std::string joined;
  };
  // One backslash goes in whatever the folder ends in; only an empty folder adds none. Looking at
  // the last byte would not do: in code page 936 the pair 81 5C is a single character, so its 5C
  // is no separator.
  const std::vector<Case> cases = {
      {"D:\\Media", "a.iso", "D:\\Media\\a.iso"},
      {"D:\\", "0001", "D:\\\\0001"},  // the interpreter takes the doubled backslash
      {"", "a", "a"},
      {"D:\\\x81\x5c", "a", "D:\\\x81\x5c\\a"},  // a double-byte name ending in byte 0x5C
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.joined);
    EXPECT_EQ(JoinPath(c.dir, c.name), c.joined);
  }
}

TEST(Files, DoubledBackslashAfterARootReachesTheEntry) {
  TempTree tree;
  tree.File("x/f", 2049);
  const std::string drive = tree.Root().substr(0, 3);  // "C:\"
  // The cut after three characters assumes a path that begins with a drive letter; a root on a
  // network share would stop the test here.
  ASSERT_EQ(drive[1], ':');
  const std::string rest = tree.Path("x\\f").substr(3);
  // JoinPath puts a second backslash after the drive's own, and the size must still be found
  // through it.
  EXPECT_EQ(FindFileSize(JoinPath(drive, rest)), 2049);
}

TEST(Files, SystemErrorMessage) {
  for (const int code : {ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND, ERROR_ACCESS_DENIED,
                         ERROR_NO_UNICODE_TRANSLATION}) {
    SCOPED_TRACE(code);
    const std::string text = SystemErrorMessage(code);
    ASSERT_FALSE(text.empty());
    // The message goes on after it: no full stop, blank or line break at its end.
    EXPECT_NE(text.back(), '.');
    // Cast because a translated message may end in a byte above 0x7F, which is negative where char
    // is signed and would then compare below a blank.
    EXPECT_GT(static_cast<unsigned char>(text.back()), ' ');
    EXPECT_EQ(text.find('\n'), std::string::npos);
  }
  // Two codes must give two texts, so one general message for all of them would fail.
  EXPECT_NE(SystemErrorMessage(ERROR_FILE_NOT_FOUND), SystemErrorMessage(ERROR_ACCESS_DENIED));
  // A code without a system message is shown in decimal: 0x2ffffff0 is 805306352.
  EXPECT_EQ(SystemErrorMessage(0x2ffffff0), "Unknown error 805306352");
}

TEST(Files, SystemTextIsTheAnsiCodePage) {
  struct Case {
    UINT codePage;
    std::string utf8;
    std::string system;
  };
  // The input is UTF-8, as the sources are: two Chinese characters are six bytes there, four in
  // code page 936, and one '?' each in 1252, which has neither.
  const std::vector<Case> cases = {
      {936, "目录", "\xc4\xbf\xc2\xbc"},
      {936, "文件", "\xce\xc4\xbc\xfe"},
      {936, "plain", "plain"},
      {1252, "caf\xc3\xa9", "caf\xe9"},
      {1252, "目录", "??"},
      {1252, "plain", "plain"},
  };
  bool any = false;
  for (const Case& c : cases) {
    if (c.codePage != ::GetACP()) continue;
    any = true;
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(SystemText(c.utf8), c.system);
  }
  if (!any) GTEST_SKIP() << "no cases for code page " << ::GetACP();
}

class WriteFile : public ::testing::Test {
 protected:
  TempTree tree_;
};

TEST_F(WriteFile, CreatesAndReplacesByteForByte) {
  const std::string name = tree_.Path("plan.bat");
  const std::string first("md 0001\r\nmove \"a\xe9\" \"b\"\r\n\0\xff", 28);
  WriteFileReplacing(name, first, false);
  EXPECT_EQ(ReadWhole(name), first);
  WriteFileReplacing(name, "md 0001\r\n", true);
  EXPECT_EQ(ReadWhole(name), "md 0001\r\n") << "the longer old text is gone";
  WriteFileReplacing(name, "", false);
  // The size is asked for because a missing file would also read back as empty text; 0 proves that
  // the file is there.
  EXPECT_EQ(FindFileSize(name), 0);
  EXPECT_EQ(NamesIn(tree_.Root()), std::set<std::string>{"plan.bat"}) << "no leftovers";
}

TEST_F(WriteFile, FailureNamesTheFileAndTheReasonAndKeepsWhatWasThere) {
  tree_.Folder("folder.bat");
  tree_.File("folder.bat/inside", 5);
  tree_.File("locked.bat", 6);
  // A read-only file has to stay as it is; the writer may not clear the attribute to get its way.
  SetAttributes(tree_.Path("locked.bat"), FILE_ATTRIBUTE_READONLY);
  struct Case {
    std::string name;
    int reason;  // 0: whatever the system says
  };
  // The two cases with reason 0 fail on what already stands at the name, a folder and a read-only
  // file. The others fail on the name or on the path to it.
  const std::vector<Case> cases = {
      {tree_.Path("missing\\plan.bat"), ERROR_PATH_NOT_FOUND},
      {tree_.Path("pl?n.bat"), ERROR_INVALID_NAME},
      {tree_.Path("folder.bat"), 0},
      {tree_.Path("locked.bat"), 0},
      {"", ERROR_PATH_NOT_FOUND},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      WriteFileReplacing(c.name, "md 0001\r\n", false);
      ADD_FAILURE() << "no failure";
    } catch (const FileCreateError& e) {
      const std::string prefix = "Cannot create file \"" + c.name + "\". ";
      const std::string message = e.what();
      ASSERT_EQ(message.substr(0, prefix.size()), prefix);
      if (c.reason != 0) {
        EXPECT_EQ(message, prefix + SystemErrorMessage(c.reason));
      } else {
        // The system's choice of code is left open for these cases, but some reason must follow
        // the file's name.
        EXPECT_GT(message.size(), prefix.size());
      }
    }
  }
  // The file inside still has its five bytes, so the folder was neither emptied nor replaced by a
  // file.
  EXPECT_EQ(FindFileSize(tree_.Path("folder.bat/inside")), 5);
  EXPECT_EQ(ReadWhole(tree_.Path("locked.bat")), "xxxxxx");
  EXPECT_EQ(NamesIn(tree_.Root()), (std::set<std::string>{"folder.bat", "locked.bat"}))
      << "no leftovers";
}

}  // namespace
}  // namespace discsplit
