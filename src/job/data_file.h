// Reader of the inspection data file: eight header lines, then one line per
// metal-loss defect. Windows-1250 text; texts are taken over byte for byte.
//
//   line 1      anything (skipped)
//   line 2      first title line                     -> TitleLine1
//   line 3      second title line                    -> TitleLine2
//   line 4      8-character label, pipe diameter mm  -> DiameterLabel, Diameter
//   lines 5-8   anything (column headings)
//   line 9...   Nr  Position  Side  Clock  Length  Width  Depth  Wall
//
// A defect line reads, for example (the code letter stands behind the
// position with exactly one blank, which becomes the first byte of Side):
//   "   1      81.5 z   3.5  45.0  20.0  2.1  8.7"
//     -> Nr 1, Position 81.5 m, Side " z", Clock 3.5 h, Length 45.0 mm,
//        Width 20.0 mm, Depth 2.1 mm, Wall 8.7 mm
//
// Characters:
//   - A line ends at CR, CR LF or a lone LF.
//   - Ctrl-Z (26) ends the file; nothing behind it is read.
//   - Blanks around numbers are the codes 0..32 other than 26.
// Numbers (the decimal mark is always the point, whatever the locale):
//   - real: at most 64 characters: [+|-] digits [. digits] [(E|e) [+|-]
//     digits], at least one mantissa digit on either side of the point:
//       "1.5E2" -> 150, "5." -> 5, ".5" -> 0.5, "+7" -> 7,
//       "12,5" / "1e" / "inf" / "1e400" -> failure,
//       "1e-400" -> 0 (too small for a double: the nearest double, zero).
//   - integer: at most 32 characters: [+|-] decimal digits in
//     -2147483648..2147483647, or an unsigned hexadecimal number introduced
//     by "$", "x", "X", "0x" or "0X" in 0..$7FFFFFFF:
//       "-12" -> -12, "$1F" -> 31, "0x7FFFFFFF" -> 2147483647,
//       "12.0" / "2147483648" / "$FFFFFFFF" / "-$1F" -> failure.
// Lines:
//   - The diameter may stand on a later line when line 4 is short (fewer
//     than 8 label characters); the header then shifts by one line.
//   - Empty or blank lines in front of a defect line are passed over; blank
//     lines at the end of the file add no defect.
//   - The eight fields of a defect line must stand on that one line; more
//     fields behind them are ignored.
//   - At most kMaxDefects (1000) defect lines; one more is a failure.
// A file that ends early is not a failure: missing header lines read as
// empty texts and a missing diameter as 0; an empty file loads with no
// defect.
#ifndef TUBALIS_JOB_DATA_FILE_H_
#define TUBALIS_JOB_DATA_FILE_H_

#include <cstddef>
#include <functional>
#include <istream>
#include <string>

#include "job/job.h"

namespace tubalis {

// Files above this size are refused before anything is stored; real
// inspection files are a few hundred kilobytes.
constexpr std::size_t kMaxDataFileBytes = std::size_t{64} << 20;

// Called as soon as each value is read, so the window can show the title
// lines and the diameter even when a later line makes the load fail.
struct LoadObserver {
  std::function<void(const std::string& cp1250)> title_line1_read;
  std::function<void(const std::string& cp1250)> title_line2_read;
  std::function<void(double diameter)> diameter_read;
};

// Sets DataFileName to `path`, then reads the file into `job`.
// Values are stored as soon as they are read. On success DefectCount is the
// number of defect lines and DataLoaded is true. On any failure (the file
// cannot be opened or read, is too large, a field is malformed or missing,
// more than 1000 defects) DataLoaded becomes false, DefectCount keeps the
// earlier job's count, and DataFileError is thrown; its what() is one
// sentence naming the file, the line and the cause, e.g.
//   "Plik /x/rura.txt, wiersz 12: pole „głębokość” ma niepoprawną wartość
//    „4,5”."
// and line() is the 1-based line (0 when no line applies).
void LoadDataFile(Job& job, const std::string& path,
                  const LoadObserver& observer = {});

// The same reading from an open byte stream; DataFileName is left alone and
// a message about a line starts with "Wiersz 12: …". A stream that has
// failed before its first byte is a read error, not an empty file.
void LoadDataFile(Job& job, std::istream& in,
                  const LoadObserver& observer = {});

}  // namespace tubalis

#endif  // TUBALIS_JOB_DATA_FILE_H_
