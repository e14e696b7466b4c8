#include "batch/process_heap.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

namespace tubalis {
namespace {

constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
// glibc's own top pad, restored once the reserve is in place.
constexpr int kDefaultTopPad = 128 << 10;
// A block's address lies this far past its chunk's start.
constexpr std::uintptr_t kChunkHeader = 2 * sizeof(std::size_t);

// The block that moves the heap's top to a huge-page boundary. Only its
// header is ever written, so it costs address space, not memory; held here
// for the run so that it is neither reused nor reported as a leak.
void* boundary_block = nullptr;

}  // namespace

bool PlaceHeapOnHugePages(std::size_t reserve) {
  // A file's charts grow their drawings past the size glibc serves from
  // fresh mappings, and each mapping is faulted in page by page and given
  // back when freed; kept in the heap, freed blocks serve the next chart
  // and the next file.
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
  // The thread that makes the JSON file allocates from the same heap, not
  // from an arena of its own faulted in page by page.
  mallopt(M_ARENA_MAX, 1);
  if (boundary_block != nullptr || reserve == 0) return false;

  // The top chunk, from which a block is cut when no freed block fits,
  // ends at the break. A huge page forms only where nothing of its 2 MiB
  // was touched before the advice: the heap grows first (a block cut from
  // the top and given back at once), the advice follows, and only then is
  // the block cut that takes the heap's top to the boundary.
  const auto top = reinterpret_cast<std::uintptr_t>(sbrk(0)) -
                   mallinfo2().keepcost;
  std::uintptr_t begin = (top + kHugePage - 1) & ~(kHugePage - 1);
  if (begin - top < 4096) begin += kHugePage;
  const auto cut_from_top = [top](void* block) {
    return reinterpret_cast<std::uintptr_t>(block) == top + kChunkHeader;
  };

  mallopt(M_TOP_PAD, static_cast<int>(kHugePage));
  void* const growth = std::malloc(begin + reserve - top);
  mallopt(M_TOP_PAD, kDefaultTopPad);
  if (growth == nullptr) return false;
  const bool grown = cut_from_top(growth);
  std::free(growth);
  const auto end = reinterpret_cast<std::uintptr_t>(sbrk(0));
  if (!grown || end < begin + kHugePage) return false;
  const std::uintptr_t length = (end - begin) & ~(kHugePage - 1);
  if (madvise(reinterpret_cast<void*>(begin), length, MADV_HUGEPAGE) != 0) {
    return false;
  }
  // A chunk is its request and a size word, rounded up to 16 bytes: this
  // one ends on the boundary, where the top chunk's header then lies.
  boundary_block = std::malloc(begin - top - sizeof(std::size_t));
  return boundary_block != nullptr && cut_from_top(boundary_block);
}

}  // namespace tubalis
