// A shared library that stands in for libzip or libxlsxwriter in the batch
// tests: found first through LD_LIBRARY_PATH under the real one's name, it
// has none of the functions the program takes from it.
extern "C" int tubalis_stand_in() { return 0; }
