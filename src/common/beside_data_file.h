// Outputs written beside the data file they were computed from: the
// listings, the JSON result. Each is named after the data file and never
// replaces it.
#ifndef TUBALIS_COMMON_BESIDE_DATA_FILE_H_
#define TUBALIS_COMMON_BESIDE_DATA_FILE_H_

#include <functional>
#include <string>
#include <string_view>

namespace tubalis {

// How the data file was given: an inspection text data file keeps its
// name's length (rura.txt -> rura.wyn), a vendor's tally gives its stem
// whatever the length of its extension (raport.xlsx -> raport.wyn).
enum class DataFileKind { kText, kTally };

// The output's file name: `data_file` with its last three characters
// replaced by `extension` for a text data file, the tally's name without its
// extension and "." `extension` for a vendor's tally.
//   ("/dane/rura.txt", kText, "json")    -> "/dane/rura.json"
//   ("/dane/raport.xlsx", kTally, "wyn") -> "/dane/raport.wyn"
std::string BesideDataFileName(const std::string& data_file,
                               DataFileKind kind, std::string_view extension);

// Writes `bytes` to BesideDataFileName(data_file, kind, extension): created
// or truncated, closed before returning. Throws IoError when that name is
// the data file's own, or naming the file and the system's reason when it
// cannot be created, written or closed.
void WriteBesideDataFile(const std::string& data_file, DataFileKind kind,
                         std::string_view extension, std::string_view bytes);

// The same with the bytes made while the file is written: produce(sink)
// hands them to sink piece by piece, in order, so that a large file is
// never held whole. An exception from produce ends the writing (the file
// is closed, what was written stays) and passes on.
using ByteSink = std::function<void(std::string_view)>;
using ByteProducer = std::function<void(const ByteSink&)>;
void WriteBesideDataFile(const std::string& data_file, DataFileKind kind,
                         std::string_view extension,
                         const ByteProducer& produce);

}  // namespace tubalis

#endif  // TUBALIS_COMMON_BESIDE_DATA_FILE_H_
