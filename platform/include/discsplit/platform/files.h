#pragma once
// File services: one folder's listing, existence tests, path expansion and joining.
// Names are the bytes the system gives (the ANSI code page on Windows) and are never re-encoded.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace discsplit {

#ifdef _WIN32
inline constexpr char PathDelim = '\\';
#else
inline constexpr char PathDelim = '/';
#endif

// Identity of an open folder, to tell when a link leads back into a folder being walked.
struct FileId {
  uint64_t device = 0;
  uint64_t inode = 0;
  bool operator==(const FileId&) const = default;
};

// What kind of failure a system error code stands for, in terms the survey can act on alike on
// every system; the code itself is kept for the message.
enum class FailureKind { None, Gone, NotAFolder, Denied, Other };
[[nodiscard]] FailureKind KindOfFailure(int code);

// Whether the folder search itself reports a link to a folder as a folder. On Windows it does
// (directory links and junctions carry the directory attribute), so such links are always
// walked there; on POSIX a symbolic link is listed as a link and only FollowLink looks through.
#ifdef _WIN32
inline constexpr bool SearchFollowsLinks = true;
#else
inline constexpr bool SearchFollowsLinks = false;
#endif

// The system's code for "too many links on the way", for a walk that gives up following them.
[[nodiscard]] int TooManyLinksError();

struct DirEntry {
  std::string name;
  // On POSIX a symbolic link is neither a folder nor sized (0 bytes) until FollowLink looked
  // through it; on Windows a link to a folder carries the directory attribute.
  bool isDirectory = false;
  bool isLink = false;
  // A device, a pipe or a socket (never on Windows): kept on a disc as what it is, no file.
  bool isSpecial = false;
  // A link FollowLink reached: kind and size are those of what it leads to.
  bool followed = false;
  int64_t size = 0;          // bytes; 0 for folders and for a link that leads nowhere
  int lookupError = 0;       // listed but not looked up: the system's error code, else 0
  // Last change of the contents, seconds since 1970-01-01 UTC, from the same record as the size.
  // 0 for a folder on POSIX, where the listing's type spares the lookup.
  int64_t mtime = 0;
  // The name has no exact form in the system's text (the ANSI code page): `name` is only for
  // showing, never a path. The system's error code, else 0. A child folder of that name still
  // opens right after it was listed.
  int nameError = 0;
};

// One folder's entries, hidden and system ones included; "." and ".." are never reported.
// The folder stays open until the search is destroyed.
class FolderSearch {
 public:
  explicit FolderSearch(const std::string& path);
  // Opens the child folder `name` of an open search without walking the whole path again.
  // Several threads may open children of one parent at once once its listing has ended (Next
  // answered false); while it is being listed, only the thread listing it may, and a child whose
  // name has no exact form (nameError) only right after it was listed.
  FolderSearch(const FolderSearch& parent, const std::string& name);
  ~FolderSearch();
  FolderSearch(const FolderSearch&) = delete;
  FolderSearch& operator=(const FolderSearch&) = delete;

  [[nodiscard]] bool IsOpen() const { return error_ == 0; }
  // Why the folder could not be opened or read on: the system's error code, else 0.
  [[nodiscard]] int Error() const { return error_; }
  [[nodiscard]] FailureKind Failure() const { return KindOfFailure(error_); }
  [[nodiscard]] const std::string& Path() const { return path_; }
  [[nodiscard]] FileId Id() const { return id_; }

  // The next entry, reusing `entry`'s storage; false at the end or on a read error (Error()).
  [[nodiscard]] bool Next(DirEntry& entry);
  // Looks through `entry`, a link this search listed, to what it leads to: kind and size become
  // the target's and `followed` is set (a link that leads nowhere or round in a circle stays
  // unfollowed, a file of 0 bytes). Changes nothing where the search already reports links by
  // their targets (SearchFollowsLinks).
  void FollowLink(DirEntry& entry) const;

 private:
  std::string path_;
  FileId id_;
  int error_ = 0;
  void* handle_ = nullptr;  // the platform's open folder
};

[[nodiscard]] bool DirectoryExists(const std::string& path);  // follows links
// Whether `path` itself is a link the folder search lists as a link (never on Windows).
[[nodiscard]] bool IsListedAsLink(const std::string& path);
[[nodiscard]] bool FileExists(const std::string& path);       // exists and is not a folder
// Absolute form of `path` against the current directory, "." and ".." resolved by name.
[[nodiscard]] std::string ExpandFileName(const std::string& path);
// Message, in the run's language: 'Cannot find the full path of folder "<path>". <the reason>'
// (ShownPath, ErrorReason).
class FolderPathError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The full path of the existing folder `path` as the system resolves it when it opens `path`:
// on POSIX every link and ".." followed (a path with no link left in it), even one longer than
// the system's path limit; on Windows the system's full path name. Throws
// FolderPathError when there is no such folder or it has no name any more (removed, or its file
// system unmounted).
[[nodiscard]] std::string ResolveFolderPath(const std::string& path);
// Whether `inner` is `outer` or a path below it, both as the system resolves them (on Windows
// regardless of case); false when either has no full path.
[[nodiscard]] bool IsWithinFolder(const std::string& inner, const std::string& outer);
// Size in bytes of the file at `path`, if a file of that name can be found.
[[nodiscard]] std::optional<int64_t> FindFileSize(const std::string& path);
// `dir`, one separator, `name`. On Windows a root keeps its own backslash ("D:\" and "a" give
// "D:\\a", which the command interpreter accepts); elsewhere "/" is never doubled.
[[nodiscard]] std::string JoinPath(std::string_view dir, std::string_view name);
// `dir`, one separator, and `relative`, a path below it with '/' between the names, in the
// system's form.
[[nodiscard]] inline std::string JoinRelativePath(std::string_view dir, std::string relative) {
  if constexpr (PathDelim != '/') std::replace(relative.begin(), relative.end(), '/', PathDelim);
  return JoinPath(dir, relative);
}
// Message: 'Cannot create file "<name>". <the system's reason>'.
class FileCreateError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Writes `bytes` to a new file beside `fileName`, then renames it over `fileName`: a failed
// write never leaves a cut-off file or destroys the old one. `executable` asks for the
// execute permission where the system has one. Throws FileCreateError.
void WriteFileReplacing(const std::string& fileName, std::string_view bytes, bool executable);

// The system's text for an error code.
[[nodiscard]] std::string SystemErrorMessage(int code);
// Why a call failed, for a message in the run's language, in UTF-8 like the texts it goes into:
// the reasons a user meets most (no such file, permission denied, no space left, a read-only
// file system, a folder where a file was meant, ...) from the catalogue, any other in the
// system's own words.
[[nodiscard]] std::string ErrorReason(int code);
// The system's text encoding of a UTF-8 literal (identity where the system speaks UTF-8).
[[nodiscard]] std::string SystemText(std::string_view utf8);
// The UTF-8 form of text in the system's encoding, such as a name (identity where the system
// speaks UTF-8; bytes with no meaning in the ANSI code page are kept as they are).
[[nodiscard]] std::string Utf8FromSystemText(std::string_view text);
// `path` (the system's bytes) as a message names it, in UTF-8: as the user would type it, a
// backslash one backslash, with control characters and bytes that are no text made visible
// as "\xHH" (AppendVisible).
[[nodiscard]] std::string ShownPath(std::string_view path);

// Where the symbolic link at `path` leads, as the link holds it. None, with the system's error
// code in `error`, when it cannot be read or `path` is no link the folder search lists as a
// link (so never on Windows).
[[nodiscard]] std::optional<std::string> LinkTarget(const std::string& path, int& error);

}  // namespace discsplit
