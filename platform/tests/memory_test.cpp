#include "discsplit/platform/memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace discsplit {
namespace {

#if defined(__linux__) && defined(MADV_HUGEPAGE)

constexpr uintptr_t Large = uintptr_t{2} << 20;

// The flags the system keeps for the mapping that holds `at`, as /proc/self/smaps shows them.
std::string FlagsAt(uintptr_t at) {
  std::ifstream smaps("/proc/self/smaps");
  std::string line;
  bool inside = false;
  while (std::getline(smaps, line)) {
    uintptr_t start = 0;
    uintptr_t end = 0;
    char dash = 0;
    std::istringstream head(line);
    if (head >> std::hex >> start >> dash >> end && dash == '-') {
      inside = start <= at && at < end;
    } else if (inside && line.starts_with("VmFlags:")) {
      return line;
    }
  }
  return {};
}

bool Advised(uintptr_t at) { return FlagsAt(at).find(" hg") != std::string::npos; }

class LargePages : public testing::Test {
 protected:
  void SetUp() override {
    void* mapped = mmap(nullptr, Size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(mapped, MAP_FAILED);
    base_ = reinterpret_cast<uintptr_t>(mapped);
    aligned_ = (base_ + Large - 1) & ~(Large - 1);
  }
  void TearDown() override { munmap(reinterpret_cast<void*>(base_), Size); }

  static constexpr size_t Size = 12 << 20;
  uintptr_t base_ = 0;
  uintptr_t aligned_ = 0;  // the first large page boundary inside the mapping
};

// Only whole large pages inside the block: advice beyond it would reach memory it does not own.
TEST_F(LargePages, OnlyTheWholeLargePagesInsideTheBlockAreAdvised) {
  const uintptr_t start = aligned_ + 100;  // a block as malloc hands it out, past a boundary
  AdviseLargePages(reinterpret_cast<void*>(start), 5 * Large);
  EXPECT_FALSE(Advised(aligned_)) << "the large page the block starts inside";
  EXPECT_TRUE(Advised(aligned_ + Large));
  EXPECT_TRUE(Advised(aligned_ + 4 * Large + Large - 1));
  EXPECT_FALSE(Advised(aligned_ + 5 * Large)) << "the large page the block ends inside";
}

TEST_F(LargePages, ABlockHoldingNoWholeLargePageIsLeftAlone) {
  AdviseLargePages(reinterpret_cast<void*>(aligned_ + 4096), Large);
  AdviseLargePages(reinterpret_cast<void*>(aligned_), Large - 1);
  EXPECT_FALSE(Advised(aligned_));
  EXPECT_FALSE(Advised(aligned_ + Large));
}

#endif

}  // namespace
}  // namespace discsplit
