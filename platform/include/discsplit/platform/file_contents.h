#pragma once
// Reading a file's contents and its time, for checksums and checks of what was burned.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>

namespace discsplit {

// Message, in the run's language: 'Cannot read file "<path>". <the reason>' (ShownPath,
// ErrorReason).
class FileReadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Hands the contents of the file at `path` from byte `from` (0: the whole) to its end to `sink`
// in pieces of at most `buffer`'s size, in order, through `buffer`. A link is read through.
// Throws FileReadError; whatever `sink` throws passes through and ends the read.
void ReadFileContents(const std::string& path, std::span<std::byte> buffer,
                      const std::function<void(std::span<const std::byte>)>& sink, int64_t from = 0);

// Last change of the contents of the file or folder at `path` (links followed), seconds since
// 1970-01-01 UTC; none when it cannot be looked up.
[[nodiscard]] std::optional<int64_t> FindModificationTime(const std::string& path);

}  // namespace discsplit
