// tubalis-batch [--smys MPA] [--maop MPA] PLIK...
#include <iostream>

#include "batch/batch.h"
#include "batch/process_heap.h"

int main(int argc, char** argv) {
  tubalis::PlaceHeapOnHugePages();
  return tubalis::BatchMain(argc, argv, std::cout, std::cerr);
}
