// The batch command's heap placed on transparent huge pages.
#include "batch/process_heap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace tubalis {
namespace {

// The VmFlags line of the mapping that holds `address`, "" when none does.
std::string FlagsOfMapping(const void* address) {
  const auto at = reinterpret_cast<std::uintptr_t>(address);
  std::ifstream smaps("/proc/self/smaps");
  std::string line;
  bool inside = false;
  while (std::getline(smaps, line)) {
    std::uintptr_t begin = 0, end = 0;
    char dash = 0;
    std::istringstream fields(line);
    if (fields >> std::hex >> begin >> dash >> end && dash == '-') {
      inside = begin <= at && at < end;
    } else if (inside && line.rfind("VmFlags:", 0) == 0) {
      return line;
    }
  }
  return "";
}

bool HugePagesOffered() {
  std::ifstream setting("/sys/kernel/mm/transparent_hugepage/enabled");
  std::string text;
  std::getline(setting, text);
  return !text.empty() && text.find("[never]") == std::string::npos;
}

TEST(ProcessHeap, BlocksAfterTheAdviceLieOnHugePages) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's allocator keeps its own heap";
#endif
  if (!HugePagesOffered()) GTEST_SKIP() << "no transparent huge pages here";
  ASSERT_TRUE(PlaceHeapOnHugePages());
  // Blocks cut from the top of the heap, as a run's first file text and
  // chart records are (a small block may reuse one this process freed).
  for (const std::size_t size : {std::size_t{256} << 10,
                                 std::size_t{1} << 20}) {
    void* block = std::malloc(size);
    ASSERT_NE(block, nullptr);
    std::memset(block, 0x5A, size);
    EXPECT_NE(FlagsOfMapping(block).find(" hg"), std::string::npos)
        << size << " bytes: " << FlagsOfMapping(block);
    std::free(block);
  }
  // Once per process: a second call leaves the heap as it is.
  EXPECT_FALSE(PlaceHeapOnHugePages());
  void* block = std::malloc(100);
  EXPECT_NE(block, nullptr);
  std::free(block);
}

}  // namespace
}  // namespace tubalis
