#pragma once
// Hints to the system about large blocks of memory.

#include <cstddef>

namespace discsplit {

// Asks the system to back the not yet touched block at `data` (`bytes` long) with large pages
// where it can: a block of a hundred megabytes filled once then costs a few dozen faults, not
// tens of thousands, which is most of its price where faults are slow (virtual machines). Only
// the whole large pages inside the block are affected; nothing happens where the system has no
// such hint.
void AdviseLargePages(const void* data, size_t bytes);

}  // namespace discsplit
