// The field file as it was loaded: its bytes held, so that the crew's
// measurements can be read again for another inspection date, tolerance
// or computation of the same job whatever becomes of the file meanwhile.
#ifndef TUBALIS_PLANNING_FIELD_SOURCE_H_
#define TUBALIS_PLANNING_FIELD_SOURCE_H_

#include <string>

#include "job/job.h"
#include "planning/field_measurements.h"

namespace tubalis {

struct FieldSource {
  std::string path;  // as given
  FieldFormat format = FieldFormat::kCsv;
  std::string bytes;
};

// Reads the file at `path` (".csv" or ".xlsx", any case) whole. Throws
// FieldFileError naming the file where it has another extension, cannot
// be opened or read, is no regular file or is above kMaxTallyFileBytes.
FieldSource LoadFieldSource(const std::string& path);

// ReadFieldBytes of the source's bytes, named by its path.
FieldFile ReadFieldSource(const Job& job, const FieldSource& source,
                          const FieldReadOptions& options = {});

}  // namespace tubalis

#endif  // TUBALIS_PLANNING_FIELD_SOURCE_H_
