// The two result listings written next to the data file: `wyn`, aligned
// with blanks for a plain text editor, and `tab`, separated by TAB for a
// word processor's text-to-table. Windows-1250 bytes, CR LF after every
// line, numbers with a point whatever the locale.
#ifndef TUBALIS_LISTINGS_RESULT_FILES_H_
#define TUBALIS_LISTINGS_RESULT_FILES_H_

#include <string>
#include <string_view>

#include "common/beside_data_file.h"
#include "job/job.h"

namespace tubalis {

// The bytes of the `wyn` listing: two title lines, the diameter and SMYS,
// the design pressure (2 decimals) and MAOP, column names (71 bytes), units
// (56 bytes), then one line per defect with fixed widths. A defect
// Nr 7, Position 81.5, Side " z", Clock 3.5, Length 150, Width 40, Depth 4,
// Wall 8, SafePressure 6.99, Reduction 0.998 gives
//   "  7      81.500 z    3.5   150.0   40.0  4.0  8.0  6.99  0.998\r\n"
// A Reduction above 0.999 is written as "  -".
std::string WynListing(const Job& job);

// The bytes of the `tab` listing: the same header values (design pressure
// with 1 decimal), then ten TAB-separated fields per line, numbers without
// leading blanks; the defect above gives
//   "7\t81.500\t z\t3.5\t150.0\t40.0\t4.0\t8.0\t6.99\t0.998\r\n"
std::string TabListing(const Job& job);

// The listing's file name: DataFileName with its last three characters
// replaced by `extension` for a text data file (rura.txt -> rura.wyn), the
// tally's name without its extension and "." `extension` for a vendor's
// tally (raport.xlsx -> raport.wyn).
std::string ListingFileName(const Job& job, std::string_view extension);

// Writes WynListing to ListingFileName(job, "wyn") and closes it, then
// TabListing to ListingFileName(job, "tab") (rura.txt -> rura.wyn,
// rura.tab). Files are created or truncated. The
// first failure to create, write or close a file throws IoError naming the
// file and the system's reason; nothing is written after it (a partly
// written `wyn` may remain; `tab` is then not begun).
void WriteResultFiles(const Job& job);

// The Job's forms of the writers in common/beside_data_file.h: `bytes`, or
// what `produce` hands over, written to ListingFileName(job, extension)
// (rura.txt, "json" -> rura.json; raport.csv, "json" -> raport.json) as
// WriteResultFiles writes each listing.
void WriteBesideDataFile(const Job& job, std::string_view extension,
                         std::string_view bytes);
void WriteBesideDataFile(const Job& job, std::string_view extension,
                         const ByteProducer& produce);

}  // namespace tubalis

#endif  // TUBALIS_LISTINGS_RESULT_FILES_H_
