// A workbook of plain tables written as an XLSX file: one sheet per table,
// a header row of titles, real numbers stored as numbers.
#ifndef TUBALIS_PLANNING_XLSX_WORKBOOK_H_
#define TUBALIS_PLANNING_XLSX_WORKBOOK_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace tubalis {

// One cell: empty, a real number, a whole number or UTF-8 text.
using Cell = std::variant<std::monostate, double, std::int64_t, std::string>;

struct SheetColumn {
  // How the column's numbers are shown; the stored value is always the whole
  // double.
  enum class Format {
    kText,     // numbers in Excel's General form, text as it is
    kInteger,  // "0"
    kFixed,    // `decimals` digits after the point: "0.00" for 2
    kLife,     // years of remaining life, as kFixed, but a life of 0 (a
               // repair due at once) reads "0 (natychmiast)"; the stored
               // value stays the number 0
    kDate,     // text "YYYY-MM-DD" naming a day of 1900..9999 is stored as
               // a date shown "yyyy-mm-dd"; other text stays text
  };
  std::string title;  // Polish, with the unit: "Głębokość [mm]"
  Format format = Format::kText;
  int decimals = 2;  // kFixed and kLife only, 0..15
  // In a protected sheet, the column's empty cells stay open to typing in
  // the column's format (a crew's columns, written empty); a value written
  // there is locked as any other.
  bool editable = false;
};

struct Sheet {
  // At most 31 characters, none of [ ] : * ? / or a backslash.
  std::string name;
  std::vector<SheetColumn> columns;
  std::vector<std::vector<Cell>> rows;  // at most columns.size() cells each
  // Rows made one at a time as they are written, before `rows`:
  // streamed_row(0) .. streamed_row(streamed_rows - 1). A sheet of one row
  // per defect of a long line is never held whole.
  std::size_t streamed_rows = 0;
  std::function<std::vector<Cell>(std::size_t)> streamed_row;
  // No cell can be changed but the editable columns' empty ones; no
  // password.
  bool protect = false;
};

// `sheet` with its streamed rows made and put before its rows.
//   {rows {{1.0}}, streamed 2: r -> {r}} -> rows {{0}, {1}, {1.0}}
Sheet WholeSheet(Sheet sheet);

// Writes `sheets` (at least one) in order to the XLSX file `path`. Each
// sheet gets its titles in a bold first row that stays in view when
// scrolling, an autofilter over the titles and all rows, column widths
// that fit the titles and the shown values (within 8..60 characters), and
// prints landscape, one page wide, with the title row on every page.
//   {"plan napraw", {{"Nr", kInteger}, {"Głębokość [mm]", kFixed, 2}},
//    {{int64 3, 2.8125}}}
//     -> row 1 "Nr" | "Głębokość [mm]", row 2 3 | 2.8125 shown "2.81"
// The workbook is written to a temporary file beside `path` and renamed onto
// it only when complete, so a failure leaves whatever stood at `path`
// before untouched and no partial workbook.
// Throws IoError "Nie można zapisać skoroszytu „<path>”: <reason>." when the
// file cannot be created or written (a directory standing at `path`, a
// missing or read-only folder, a full disk, libxlsxwriter, loaded by the
// first workbook written, missing), a sheet name is not allowed or
// repeats, or a sheet is beyond the format's limits (1 048 576 rows,
// 16 384 columns, 32 767 characters in a cell); ArithmeticError naming the
// sheet, row and column for a number that is inf or NaN.
void WriteWorkbook(const std::string& path, std::span<const Sheet> sheets);

// The same with the sheets made one at a time, sheet_at(0) ..
// sheet_at(count - 1), each written before the next is made: a workbook of
// a long line never holds more than one sheet's cells.
void WriteWorkbook(const std::string& path, std::size_t count,
                   const std::function<Sheet(std::size_t)>& sheet_at);

}  // namespace tubalis

#endif  // TUBALIS_PLANNING_XLSX_WORKBOOK_H_
