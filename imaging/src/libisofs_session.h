#pragma once
// libisofs set up once for the process: UTF-8 names, no printing, and an abort on any problem
// that would otherwise leave a file's contents, or a file, out of an image.

#include <string>

namespace discsplit::imaging_detail {

// Initialises libisofs on first use; later calls do nothing. Throws ImageError when it cannot.
void EnsureLibisofs();

// What libisofs reported that tells of a source it could not read whole.
struct LibisofsProblems {
  // The first file it named as not read whole (libisofs names such a file in a message of its
  // own, of the lowest severity, ERRFILE), empty when none.
  std::string unreadFile;
  // Its last message of SORRY or worse, empty when none.
  std::string problem;
};

// Empties libisofs' message queue into `into`, which keeps the first file named. Called often:
// the queue also holds libisofs' chatter, a message for every file it adds.
void DrainLibisofsMessages(LibisofsProblems& into);

// Empties libisofs' message queue and answers the last message of SORRY or worse in it, empty
// when there was none.
[[nodiscard]] std::string TakeLibisofsProblem();

// The text of a libisofs return code.
[[nodiscard]] std::string LibisofsText(int code);

}  // namespace discsplit::imaging_detail
