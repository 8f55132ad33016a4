#pragma once
// A file discsplit writes for the user beside images: always a new one.

#include <string>
#include <string_view>

namespace discsplit::imaging_detail {

// Writes `bytes` to `path`, a new file, executable when asked. A name already taken (a file, a
// link even to nowhere) is refused with ListNameTaken's text, and nothing is written through
// it. A file that failed is removed; nothing else ever is. Throws ImageError.
void WriteNewFile(const std::string& path, std::string_view bytes, bool executable);

}  // namespace discsplit::imaging_detail
