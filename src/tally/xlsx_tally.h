// Reader of a tally saved as an Excel workbook (XLSX: a ZIP archive of XML
// parts, read with libzip and expat, part by part as a stream).
//
//   - The worksheets are tried in the workbook's order; the first one with a
//     header row among its first rows is read (chart sheets are passed over).
//   - Cells: shared strings, inline strings, formula results kept in the
//     file, numbers, booleans and error values (as their text); empty cells,
//     gaps and cells out of order are placed by their reference ("G12").
//   - A number whose cell format shows a time of day is a fraction of a day;
//     one whose format shows a calendar date is marked as such.
//   - A row's number is the sheet's row number.
// A damaged archive, a missing part or malformed XML is refused with the
// part named; a DOCTYPE is refused (no XLSX writer uses one).
#ifndef TUBALIS_TALLY_XLSX_TALLY_H_
#define TUBALIS_TALLY_XLSX_TALLY_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "tally/tally_rows.h"

namespace tubalis {

// Most bytes one XML part may inflate to, and the most text of shared
// strings kept: beyond them the archive is a bomb, not a report.
constexpr std::uint64_t kMaxXmlPartBytes = std::uint64_t{1} << 30;
constexpr std::uint64_t kMaxSharedStringBytes = std::uint64_t{64} << 20;

// Reads the first worksheet whose header rows `factory` makes find, into
// those rows, and returns them; a workbook where none does is refused by
// the closest one's ThrowNoHeader. Throws TallyError as below.
std::unique_ptr<TableRows> ReadXlsxRows(const std::string& path,
                                        const TableRowsFactory& factory);
std::unique_ptr<TableRows> ReadXlsxRows(std::string_view bytes,
                                        const std::string& file,
                                        const TableRowsFactory& factory);

// Reads the workbook at `path`. Throws TallyError, also when libzip, which
// is loaded by the first XLSX read, cannot be loaded:
//   "Nie można odczytać pliku <path>: brak biblioteki libzip.so.4 (...)."
TallyContents ReadXlsxTally(const std::string& path,
                            const TallyColumnRules& rules);

// The same from the archive's bytes in memory; `file` names it in messages.
TallyContents ReadXlsxTally(std::string_view bytes, const std::string& file,
                            const TallyColumnRules& rules);

}  // namespace tubalis

#endif  // TUBALIS_TALLY_XLSX_TALLY_H_
