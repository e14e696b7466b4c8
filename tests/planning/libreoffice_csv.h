// Reading a workbook back through LibreOffice: each sheet converted to CSV
// and its fields parsed, for the tests of the workbooks the program writes.
#ifndef TUBALIS_TESTS_PLANNING_LIBREOFFICE_CSV_H_
#define TUBALIS_TESTS_PLANNING_LIBREOFFICE_CSV_H_

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace tubalis {
namespace libreoffice_csv {

namespace fs = std::filesystem;

// Rows of a CSV file as LibreOffice writes it: fields split at commas,
// quoted fields with doubled quotes inside.
inline std::vector<std::vector<std::string>> ReadCsv(const fs::path& path) {
  std::ifstream in(path);
  std::vector<std::vector<std::string>> rows;
  std::string line;
  while (std::getline(in, line)) {
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
      const char c = line[i];
      if (quoted && c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
        fields.back() += '"';
        ++i;
      } else if (c == '"') {
        quoted = !quoted;
      } else if (c == ',' && !quoted) {
        fields.emplace_back();
      } else {
        fields.back() += c;
      }
    }
    rows.push_back(fields);
  }
  return rows;
}

inline double Number(const std::string& text) {
  double value = NAN;
  const auto [end, error] =
      std::from_chars(text.data(), text.data() + text.size(), value);
  EXPECT_TRUE(error == std::errc() && end == text.data() + text.size())
      << "not a number: " << text;
  return value;
}

// Converts `workbook` with LibreOffice in a profile of the test's own, so
// that tests running side by side never share one.
inline bool ConvertWithLibreOffice(const fs::path& workbook, const std::string& to,
                            const fs::path& folder) {
  const std::string command =
      "LC_ALL=C.UTF-8 soffice --headless -env:UserInstallation=file://" +
      (folder / "lo-profile").string() + " --convert-to '" + to +
      "' --outdir '" + (folder / "out").string() + "' '" + workbook.string() +
      "' >'" + (folder / "soffice.log").string() + "' 2>&1";
  return std::system(command.c_str()) == 0;
}

// Every sheet to its own CSV file "<stem>-<sheet>.csv": UTF-8, the stored
// values rather than as shown (LibreOffice 7.2 and later).
inline constexpr char kEverySheetAsCsv[] =
    "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,"
    "false,-1";

}  // namespace libreoffice_csv
}  // namespace tubalis

#endif  // TUBALIS_TESTS_PLANNING_LIBREOFFICE_CSV_H_
