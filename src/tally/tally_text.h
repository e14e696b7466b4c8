// Small text helpers shared by the readers of vendor tables (the tally and
// the crew's field file): blanks as vendors' cells carry them, and a cell
// or file name as a message shows it.
#ifndef TUBALIS_TALLY_TALLY_TEXT_H_
#define TUBALIS_TALLY_TALLY_TEXT_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace tubalis {

// Space, tab, CR, LF, VT, FF.
bool IsBlankByte(char c);

// Blanks and no-break spaces (UTF-8 C2 A0) at either end removed:
//   TrimBlanks(" \xC2\xA0" "Depth [%]\t") -> "Depth [%]"
std::string_view TrimBlanks(std::string_view text);

// Runs of blanks and line breaks as one blank, none at the ends, the text's
// own case: a header as a message shows it.
//   CollapseBlanks(" Log\n Dist.  [m] ") -> "Log Dist. [m]"
std::string CollapseBlanks(std::string_view text);

// In Polish quotation marks: Quoted("WT [mm]") -> "„WT [mm]”"
std::string Quoted(std::string_view text);

// `text` cut to at most `max_bytes` bytes, never inside a UTF-8 sequence,
// with "…" where cut.
std::string ShownCut(std::string_view text, std::size_t max_bytes);

// The file name's extension in lower case, "" without one:
//   LowerExtension("/a.b/Raport.XLSX") -> "xlsx", LowerExtension("/a.b/c") -> ""
std::string LowerExtension(const std::string& path);

}  // namespace tubalis

#endif  // TUBALIS_TALLY_TALLY_TEXT_H_
