// tubalis-batch [--smys MPA] [--maop MPA] PLIK...
#include <malloc.h>

#include <iostream>

#include "batch/batch.h"

int main(int argc, char** argv) {
  // A file's charts grow their drawings past the size glibc serves from
  // fresh mappings, and each mapping is faulted in page by page and given
  // back when freed; on a virtual machine that was a tenth of a run. Kept in
  // the heap, freed blocks serve the next chart and the next file.
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
  return tubalis::BatchMain(argc, argv, std::cout, std::cerr);
}
