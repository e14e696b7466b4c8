// libzip, which reads the XLSX archive, opened when the first XLSX tally is
// read: a run on text files and CSV tallies never loads it.
#ifndef TUBALIS_TALLY_ZIP_LIBRARY_H_
#define TUBALIS_TALLY_ZIP_LIBRARY_H_

#include <zip.h>

#include <string>

namespace tubalis {

// The libzip functions the tally reader calls, each of the type <zip.h>
// declares: a call through the table is compiled against the header.
struct ZipFunctions {
  decltype(&::zip_open_from_source) zip_open_from_source;
  decltype(&::zip_source_buffer_create) zip_source_buffer_create;
  decltype(&::zip_source_filep_create) zip_source_filep_create;
  decltype(&::zip_source_free) zip_source_free;
  decltype(&::zip_name_locate) zip_name_locate;
  decltype(&::zip_fopen_index) zip_fopen_index;
  decltype(&::zip_fread) zip_fread;
  decltype(&::zip_fclose) zip_fclose;
  decltype(&::zip_discard) zip_discard;
  decltype(&::zip_get_error) zip_get_error;
  decltype(&::zip_file_get_error) zip_file_get_error;
  decltype(&::zip_error_init) zip_error_init;
  decltype(&::zip_error_init_with_code) zip_error_init_with_code;
  decltype(&::zip_error_code_zip) zip_error_code_zip;
  decltype(&::zip_error_fini) zip_error_fini;
  decltype(&::zip_error_strerror) zip_error_strerror;
};

struct ZipLibrary {
  ZipFunctions functions{};
  // "" when every function was found; otherwise why not, in Polish:
  // "brak biblioteki libzip.so.4 (...)"
  std::string failure;
};

// libzip opened from `soname` ("libzip.so.4") and its functions looked up.
ZipLibrary LoadZipLibrary(const std::string& soname);

// The libzip the program was built against, loaded by the first call (from
// any thread; the others wait for it) and kept to the end of the process.
const ZipLibrary& TheZipLibrary();

}  // namespace tubalis

#endif  // TUBALIS_TALLY_ZIP_LIBRARY_H_
