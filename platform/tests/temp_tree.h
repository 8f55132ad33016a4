#pragma once
// A real folder tree made by a test in a fresh temporary folder and removed with it.

#include <cstdint>
#include <functional>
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
  void Link(std::string_view relative, const std::string& target) const;
  void Mode(std::string_view relative, unsigned mode) const;

 private:
  std::string root_;
};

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
