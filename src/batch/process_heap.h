// The batch command's heap on transparent huge pages.
#ifndef TUBALIS_BATCH_PROCESS_HEAP_H_
#define TUBALIS_BATCH_PROCESS_HEAP_H_

#include <cstddef>

namespace tubalis {

// Sets up glibc's heap for one short run of the batch command: blocks from
// fresh mappings and trimming off (freed blocks serve the next chart and
// the next file), one heap for both threads, and the next `reserve` bytes
// of the heap advised onto transparent huge pages, where the blocks that
// follow are placed. A run touches a few hundred pages of heap; on a
// virtual machine each first touch of a 4 KiB page costs some ten
// microseconds, of a 2 MiB page about as much. Call first in main, before
// any thread starts. Returns whether the advice was taken; without it (no
// huge pages, a heap not grown by brk, as under a sanitizer) the heap works
// as before.
bool PlaceHeapOnHugePages(std::size_t reserve = std::size_t{4} << 20);

}  // namespace tubalis

#endif  // TUBALIS_BATCH_PROCESS_HEAP_H_
