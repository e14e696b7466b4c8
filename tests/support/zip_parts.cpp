/*
 * Builds a ZIP archive in memory from named parts, and reads one part out of an archive on disk,
 * both through libzip. ZipArchive writes into a growable buffer source and closes the archive to
 * commit it. It then reopens that same buffer to copy the bytes out. ReadZipPart opens the file
 * read-only and streams one entry in 4096-byte chunks.
 */
#include "zip_parts.h"

#include <zip.h>

#include <cstddef>
#include <stdexcept>

namespace tubalis::test_support {
namespace {

[[noreturn]] void Fail(const std::string& what) {
  throw std::runtime_error("libzip: " + what);
}

}  // namespace

std::string ZipArchive(const std::map<std::string, std::string>& parts) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
  if (buffer == nullptr) Fail("no buffer for the archive");
  // The extra reference keeps the buffer alive after zip_close, which would otherwise free it with
  // the archive before its bytes could be read back.
  zip_source_keep(buffer);
  zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
  if (archive == nullptr) {
    zip_source_free(buffer);
    Fail("the archive cannot be begun");
  }
  for (const auto& [name, bytes] : parts) {
    // With freep 0 libzip does not free these bytes; they must stay valid until zip_close writes
    // them, which the caller's `parts` does.
    zip_source_t* part =
        zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
    if (zip_file_add(archive, name.c_str(), part, ZIP_FL_ENC_UTF_8) < 0) {
      zip_discard(archive);
      zip_source_free(buffer);
      Fail("the part " + name + " cannot be added");
    }
  }
  if (zip_close(archive) != 0) {
    zip_discard(archive);
    zip_source_free(buffer);
    Fail("the archive cannot be closed");
  }
  std::string out;
  if (zip_source_open(buffer) != 0) {
    zip_source_free(buffer);
    Fail("the archive cannot be read back");
  }
  char chunk[4096];
  for (zip_int64_t got;
       (got = zip_source_read(buffer, chunk, sizeof chunk)) > 0;) {
    out.append(chunk, static_cast<std::size_t>(got));
  }
  zip_source_close(buffer);
  zip_source_free(buffer);
  zip_error_fini(&error);
  return out;
}

std::string ReadZipPart(const std::string& package, const char* part) {
  int error = 0;
  zip_t* archive = zip_open(package.c_str(), ZIP_RDONLY, &error);
  if (archive == nullptr) return {};
  std::string text;
  if (zip_file_t* file = zip_fopen(archive, part, 0)) {
    char buffer[4096];
    zip_int64_t n = 0;
    while ((n = zip_fread(file, buffer, sizeof buffer)) > 0) {
      text.append(buffer, static_cast<std::size_t>(n));
    }
    zip_fclose(file);
  }
  zip_discard(archive);
  return text;
}

}  // namespace tubalis::test_support
