// tubalis-batch [--smys MPA] [--maop MPA] PLIK...
#include <iostream>

#include "batch/batch.h"
#include "batch/process_heap.h"

// Read by LeakSanitizer alone (the sanitizer build). fontconfig, which cairo
// opens for the excavation sheets' fonts, keeps its configuration until the
// process ends and never frees it: not a leak of ours. The tests run the
// command with an emptied environment, so this cannot come from LSAN_OPTIONS.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}
// Standard error is the command's own: no table of the suppressions used.
extern "C" const char* __lsan_default_options() {
  return "print_suppressions=0";
}

int main(int argc, char** argv) {
  tubalis::PlaceHeapOnHugePages();
  return tubalis::BatchMain(argc, argv, std::cout, std::cerr);
}
