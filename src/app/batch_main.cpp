// tubalis-batch [--smys MPA] [--maop MPA] PLIK...
#include <iostream>

#include "batch/batch.h"

int main(int argc, char** argv) {
  return tubalis::BatchMain(argc, argv, std::cout, std::cerr);
}
