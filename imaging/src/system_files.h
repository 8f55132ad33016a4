#pragma once
// What images need of the system's files, one header for every system (system_files_posix.cpp,
// system_files_win32.cpp): the paths libisofs takes, what a source is, the image file written
// and read back, and the files and folders made beside images.
//
// "System paths" are the program's own (the table's names: the ANSI code page on Windows).
// "libisofs paths" are what libisofs is given and gives back: on POSIX the same bytes; on
// Windows UTF-8 with '/' between names, which its local file system there opens through the
// wide API whatever the code page.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace discsplit::imaging_detail {

// A system path (or name, or '/'-joined disc path) as libisofs takes it; empty when it is no
// valid text of the system.
[[nodiscard]] std::string ToLibisofsPath(const std::string& systemPath);
// A libisofs path (or a text of libisofs's naming one) as this layer's messages name it: on
// POSIX as it is, like the system paths they name; on Windows in UTF-8, the messages' own
// text, with '\' between names.
[[nodiscard]] std::string ShownSourcePath(const std::string& libisofsPath);
// A name from libisofs (UTF-8 on Windows) in the system's text, as its folder search lists
// names: '?' for a character the code page has no form for.
[[nodiscard]] std::string ToSystemName(const std::string& libisofsName);

// What a libisofs path leads to. On Windows links are always what they lead to, as its folder
// search and libisofs's local file system there show them: never Kind::Link.
struct SourceState {
  enum class Kind { Missing, File, Folder, Link, Other };
  Kind kind = Kind::Missing;
  bool gone = false;       // Missing because nothing has that name (not: cannot be reached)
  int64_t size = 0;        // bytes
  int64_t allocated = 0;   // bytes the file takes on its file system (less for holes)
  uint64_t device = 0;     // device (volume) and inode (file index): the file's identity
  uint64_t inode = 0;
  int64_t modifiedNs = 0;  // last change of the contents, ns since 1970
  uint32_t permissions = 0755;
  uint32_t uid = 0;
  uint32_t gid = 0;
  int64_t accessed = 0;    // seconds since 1970
  int64_t modified = 0;
  int64_t changed = 0;
};
[[nodiscard]] SourceState LookUpSource(const std::string& path, bool followLinks);

// Whether the libisofs path can be read: a file opened, a folder listed and entered.
[[nodiscard]] bool CanRead(const std::string& path, bool folder);

// Bytes the caller may still write on the file system of the system folder `folder`, when
// the system tells.
[[nodiscard]] std::optional<int64_t> FreeBytes(const std::string& folder);

// The system folder of a system path ("." for a bare name).
[[nodiscard]] std::string FolderOfPath(const std::string& path);

// Whether anything, a link to nowhere included, has the system path's name.
[[nodiscard]] bool NameTaken(const std::string& path);

// Makes the folder at the system path (not the folders above it). Throws ImageError
// (CannotMakeFolder).
void MakeFolder(const std::string& path);

// Removes the file at the system path, if it is there.
void RemoveFile(const std::string& path);
// Removes the folder at the system path, if it is there and empty.
void RemoveFolder(const std::string& path);

// An image being written: a new file under a temporary name beside `finalPath` (a system
// path), removed unless Keep() renamed it. Throws ImageError (CannotWrite, naming `finalPath`).
class NewImageFile {
 public:
  explicit NewImageFile(const std::string& finalPath);
  ~NewImageFile();
  NewImageFile(const NewImageFile&) = delete;
  NewImageFile& operator=(const NewImageFile&) = delete;

  void WriteAt(int64_t offset, const unsigned char* data, size_t size);
  // The length, holes at the end included.
  void SetLength(int64_t bytes);
  // To disk, then under the final name.
  void Keep();

 private:
  std::string final_;
  std::string temporary_;
  intptr_t handle_ = -1;  // the system's open file
  bool kept_ = false;
};

// An image file read back in blocks. The system path is one given by the user.
class ImageFileReader {
 public:
  explicit ImageFileReader(const std::string& path);
  ~ImageFileReader();
  ImageFileReader(const ImageFileReader&) = delete;
  ImageFileReader& operator=(const ImageFileReader&) = delete;

  // The system's reason when it could not be opened, else empty.
  [[nodiscard]] const std::string& Error() const { return error_; }
  // Fills `buffer` from `offset`: false when it cannot (a read error, the end of the file).
  [[nodiscard]] bool ReadAt(int64_t offset, unsigned char* buffer, size_t size);

 private:
  std::string error_;
  intptr_t handle_ = -1;
};

}  // namespace discsplit::imaging_detail
