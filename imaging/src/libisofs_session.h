#pragma once
// libisofs set up once for the process: UTF-8 names, no printing, and an abort on any error
// that would otherwise leave a file's contents out of an image.

#include <string>

namespace discsplit::imaging_detail {

// Initialises libisofs on first use; later calls do nothing. Throws ImageError when it cannot.
void EnsureLibisofs();

// Empties libisofs' message queue and answers the last message of MISHAP or worse in it, empty
// when there was none.
[[nodiscard]] std::string TakeLibisofsProblem();

// The text of a libisofs return code.
[[nodiscard]] std::string LibisofsText(int code);

}  // namespace discsplit::imaging_detail
