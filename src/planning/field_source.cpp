/*
 * Reads a field file whole into memory, tagged with the format its extension names, and parses
 * those held bytes through ReadFieldBytes. The measurements can then be read again later from the
 * copy without reopening the file.
 */
#include "planning/field_source.h"

#include <array>
#include <cstddef>

#include "common/error.h"
#include "tally/byte_source.h"
#include "tally/tally_text.h"

namespace tubalis {

FieldSource LoadFieldSource(const std::string& path) {
  FieldSource source;
  source.path = path;
  // Only the extension decides the format. The bytes are not inspected here, so a mislabelled file
  // fails later, in ReadFieldBytes.
  const std::string extension = LowerExtension(path);
  if (extension == "csv") {
    source.format = FieldFormat::kCsv;
  } else if (extension == "xlsx") {
    source.format = FieldFormat::kXlsx;
  } else {
    throw FieldFileError("Plik " + path +
                         " nie jest plikiem pomiarów: plik pomiarów ma "
                         "rozszerzenie .csv lub .xlsx.");
  }
  try {
    FileBytes file(path);
    // Reads in 64 KiB chunks until Read returns 0.
    std::array<char, 1 << 16> buffer;
    for (;;) {
      const std::size_t got = file.Read(buffer.data(), buffer.size());
      if (got == 0) break;
      source.bytes.append(buffer.data(), got);
    }
  } catch (const TallyError& e) {
    // Reader failures are rethrown as FieldFileError with the same message, so callers catch one
    // error type.
    throw FieldFileError(e.what());
  }
  return source;
}

FieldFile ReadFieldSource(const Job& job, const FieldSource& source,
                          const FieldReadOptions& options) {
  return ReadFieldBytes(job, source.bytes, source.format, source.path,
                        options);
}

}  // namespace tubalis
