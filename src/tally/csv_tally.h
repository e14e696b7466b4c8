// Reader of a tally saved as CSV.
//
//   - Fields are separated by commas, semicolons or tabs: the first of them
//     with which a header row is found is the file's separator.
//   - Quoting as RFC 4180: a field in double quotes may hold separators, line
//     breaks and doubled quotes (""); a quote inside a field without quotes,
//     or anything but a separator or a line end behind a closing quote, is an
//     error, and so is a quote left open at the end of the file.
//   - Records end at CR LF, CR or LF. A record's row is its ordinal, the
//     file's first record counting as 1; an empty line is a record too, a line
//     break inside quotes is not.
//   - Text is UTF-8 (a byte order mark is skipped) when the whole file is
//     valid UTF-8, Windows-1250 otherwise. A file holding a byte 0 is no text.
#ifndef TUBALIS_TALLY_CSV_TALLY_H_
#define TUBALIS_TALLY_CSV_TALLY_H_

#include <memory>
#include <string>

#include "tally/byte_source.h"
#include "tally/tally_rows.h"

namespace tubalis {

// Longest field and most fields per record read; beyond them the file is
// no report.
constexpr std::size_t kMaxCsvFieldBytes = std::size_t{1} << 20;
constexpr std::size_t kMaxTallyColumns = 16384;

// Reads the table in `bytes` into rows `factory` makes, one for each
// separator tried, and returns the one that found its header; `file` names
// it in messages. Throws TallyError for a file that is no CSV text, the
// rows' own errors, and the closest reading's ThrowNoHeader.
std::unique_ptr<TableRows> ReadCsvRows(ByteSource& bytes,
                                       const std::string& file,
                                       const TableRowsFactory& factory);

// Reads the whole tally from `bytes` (read twice: once for the code page,
// once for the records). `file` names it in messages. Throws TallyError.
TallyContents ReadCsvTally(ByteSource& bytes, const std::string& file,
                           const TallyColumnRules& rules);

}  // namespace tubalis

#endif  // TUBALIS_TALLY_CSV_TALLY_H_
