// Names of the result files, formed from the data file's path.
#ifndef TUBALIS_COMMON_FILE_NAMES_H_
#define TUBALIS_COMMON_FILE_NAMES_H_

#include <string>
#include <string_view>

namespace tubalis {

// `path` with its last `count` characters replaced by `replacement`.
// Characters are UTF-8 code points (Linux paths are UTF-8), so a name ending
// in Polish letters is never cut inside a letter; a path with fewer than
// `count` characters is replaced whole; a count of 0 or less appends.
//   ReplaceLastChars("/dane/rura.txt", 3, "wyn")  -> "/dane/rura.wyn"
//   ReplaceLastChars("/dane/rura.txt", 4, "1.wm") -> "/dane/rura1.wm"
//   ReplaceLastChars("/dane/rura.żół", 3, "tab")  -> "/dane/rura.tab"
//   ReplaceLastChars("ab", 3, "wyn")              -> "wyn"
// A byte that is not valid UTF-8 counts as one character of its own.
std::string ReplaceLastChars(std::string_view path, int count,
                             std::string_view replacement);

// `path` without the extension of its file name (the last dot and what
// follows it), then `suffix`: how the results of a vendor's tally are named
// after it, whatever the length of its extension.
//   StemWith("/dane/raport.xlsx", ".wyn") -> "/dane/raport.wyn"
//   StemWith("/dane/raport.csv", "1.wmf") -> "/dane/raport1.wmf"
//   StemWith("/dane.x/raport", ".tab")    -> "/dane.x/raport.tab"
std::string StemWith(std::string_view path, std::string_view suffix);

// A listing never overwrites the data it was computed from: a data file
// named like a listing (rura.wyn gives rura.wyn again) would otherwise be
// lost. A chart name is one character longer than the data file's, so the
// charts cannot meet it. Throws IoError when `result_path` is the data file's
// own path.
//   CheckNotDataFile("/d/rura.txt", "/d/rura.wyn") -> returns
//   CheckNotDataFile("/d/rura.wyn", "/d/rura.wyn") -> throws IoError
void CheckNotDataFile(const std::string& data_file,
                      const std::string& result_path);

}  // namespace tubalis

#endif  // TUBALIS_COMMON_FILE_NAMES_H_
