#include "discsplit/platform/memory.h"

#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace discsplit {

void AdviseLargePages([[maybe_unused]] const void* data, [[maybe_unused]] size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  constexpr uintptr_t Large = uintptr_t{2} << 20;
  const auto begin = reinterpret_cast<uintptr_t>(data);
  const uintptr_t first = (begin + Large - 1) & ~(Large - 1);
  const uintptr_t last = (begin + bytes) & ~(Large - 1);
  if (bytes < Large || first >= last) return;
  // Only a hint: where it is refused the pages are small, as they would have been.
  madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#endif
}

}  // namespace discsplit
