// Freed heap memory goes back to the system: the resident size drops.
#include <cstdlib>
#include <fstream>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "platform/freed_memory.h"

namespace ravelin::platform {
namespace {

constexpr long MIB = 1024 * 1024;

// The resident size in bytes, from /proc; 0 where there is none.
long resident_bytes() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0;
  long resident = 0;
  if (!(statm >> pages >> resident)) return 0;
  return resident * 4096;
}

// Under the sanitizers their own allocator stands in for glibc's heap.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool SANITIZER_ALLOCATOR = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool SANITIZER_ALLOCATOR = true;
#else
constexpr bool SANITIZER_ALLOCATOR = false;
#endif
#else
constexpr bool SANITIZER_ALLOCATOR = false;
#endif

#if defined(__GLIBC__)
constexpr bool GLIBC_HEAP = !SANITIZER_ALLOCATOR;
#else
constexpr bool GLIBC_HEAP = false;
#endif

TEST(FreedMemory, TheHeapsFreedBlocksLeaveTheResidentSize) {
  if (!GLIBC_HEAP) GTEST_SKIP() << "only glibc's own heap is trimmed";
  if (resident_bytes() == 0) GTEST_SKIP() << "no /proc here";
  // Blocks below the size that glibc maps on their own, written so that they are resident, and
  // one kept after them so that the freed ones lie below the heap's top.
  constexpr std::size_t BLOCK = 64 * 1024;
  std::vector<std::unique_ptr<char[]> > blocks;
  for (int i = 0; i < 640; ++i) {
    blocks.emplace_back(new char[BLOCK]);
    for (std::size_t at = 0; at < BLOCK; at += 1024) blocks.back()[at] = static_cast<char>(i);
  }
  const auto kept = std::move(blocks.back());
  blocks.clear();
  const long before = resident_bytes();
  return_freed_memory();
  EXPECT_LT(resident_bytes(), before - 20 * MIB);
  EXPECT_EQ(kept[0], static_cast<char>(639));  // the block in use is left as it was
}

}  // namespace
}  // namespace ravelin::platform
