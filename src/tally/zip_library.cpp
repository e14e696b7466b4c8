#include "tally/zip_library.h"

#include "common/shared_library.h"

namespace tubalis {

ZipLibrary LoadZipLibrary(const std::string& soname) {
  SharedLibrary library(soname);
  ZipLibrary zip;
  ZipFunctions& f = zip.functions;
  // The member and the symbol are one name, written once: a function can
  // never be bound to another's slot.
#define TUBALIS_BIND(name) library.Bind(f.name, #name)
  TUBALIS_BIND(zip_open_from_source);
  TUBALIS_BIND(zip_source_buffer_create);
  TUBALIS_BIND(zip_source_filep_create);
  TUBALIS_BIND(zip_source_free);
  TUBALIS_BIND(zip_name_locate);
  TUBALIS_BIND(zip_fopen_index);
  TUBALIS_BIND(zip_fread);
  TUBALIS_BIND(zip_fclose);
  TUBALIS_BIND(zip_discard);
  TUBALIS_BIND(zip_get_error);
  TUBALIS_BIND(zip_file_get_error);
  TUBALIS_BIND(zip_error_init);
  TUBALIS_BIND(zip_error_init_with_code);
  TUBALIS_BIND(zip_error_code_zip);
  TUBALIS_BIND(zip_error_fini);
  TUBALIS_BIND(zip_error_strerror);
#undef TUBALIS_BIND
  zip.failure = library.failure();
  return zip;
}

const ZipLibrary& TheZipLibrary() {
  // A function-local static is built once even when two threads ask.
  static const ZipLibrary zip = LoadZipLibrary(TUBALIS_LIBZIP_SONAME);
  return zip;
}

}  // namespace tubalis
