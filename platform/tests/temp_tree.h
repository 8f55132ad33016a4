#pragma once
// A real folder tree made by a test in a fresh temporary folder and removed with it.

#include <cstdint>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <string_view>

namespace discsplit::testing {

class TempTree {
 public:
  TempTree();
  ~TempTree();
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;

  [[nodiscard]] const std::string& Root() const { return root_; }
  [[nodiscard]] std::string Path(std::string_view relative) const;

  // Each makes the folders above it first. Files of a mebibyte and more are sparse.
  void Folder(std::string_view relative) const;
  void File(std::string_view relative, int64_t bytes) const;
  void Write(std::string_view relative, std::string_view contents) const;
  void Link(std::string_view relative, const std::string& target) const;
  void Mode(std::string_view relative, unsigned mode) const;
#ifndef _WIN32
  // A file of `bytes` that takes no room, whatever its size.
  void SparseFile(std::string_view relative, std::uintmax_t bytes) const;
  // `levels` folders called `name`, one in the other, below `relative`, made one name at a time
  // so the chain may pass the system's path limit. Answers the path of the deepest.
  [[nodiscard]] std::string DeepChain(std::string_view relative, const std::string& name,
                                      int levels) const;
  // The kinds of entry that are no file: a named pipe, a socket nobody listens on, and a copy of
  // the null device, which only root may make (false when it could not be made).
  void Fifo(std::string_view relative) const;
  void Socket(std::string_view relative) const;
  [[nodiscard]] bool NullDevice(std::string_view relative) const;
#endif

 private:
  std::string root_;
};

// The whole of the file at `path`; empty when it cannot be read.
[[nodiscard]] inline std::string ReadAll(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  if (file) text << file.rdbuf();
  return text.str();
}

// Throws std::runtime_error naming `what` and errno's text.
[[noreturn]] void ThrowSystemError(const std::string& what);

#ifndef _WIN32
// Runs `work` in a child process as a user without privileges (root reads every folder, whatever
// its mode), with at most `descriptors` open files (0: as it is), and hands back what it returned.
// Throws std::runtime_error when the child does not finish cleanly.
[[nodiscard]] std::string RunUnprivileged(const std::function<std::string()>& work,
                                          uint64_t descriptors = 0);
#endif

}  // namespace discsplit::testing
