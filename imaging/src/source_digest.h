#pragma once
// The whole file's SHA-256 that the last disc of a file cut into parts carries.

#include <optional>
#include <stop_token>
#include <string>

namespace discsplit::imaging_detail {

// The SHA-256 of the file at `path` (a system path) as 64 hex digits; none when `stop` ended the
// read. Throws ImageError when the file cannot be read (`toDisc`: while burning).
[[nodiscard]] std::optional<std::string> SourceDigest(const std::string& path, const std::stop_token& stop,
                                                      bool toDisc = false);

}  // namespace discsplit::imaging_detail
