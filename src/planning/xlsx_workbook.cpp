#include "planning/xlsx_workbook.h"

#include <fcntl.h>
#include <locale.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <system_error>

#include "common/error.h"
#include "common/number_forms.h"
#include "common/temporary_file.h"
#include "planning/calendar_date.h"
#include "planning/xlsxwriter_library.h"

namespace tubalis {
namespace {

constexpr int kMaxDecimals = 15;
constexpr double kMinColumnWidth = 8;
constexpr double kMaxColumnWidth = 60;
// Room for the autofilter's drop-down button beside a title.
constexpr double kFilterButtonWidth = 3;

[[noreturn]] void ThrowWorkbookError(const std::string& path,
                                     const std::string& reason) {
  throw IoError("Nie można zapisać skoroszytu „" + path + "”: " + reason + ".");
}

std::string SystemReason(int error) {
  return std::generic_category().message(error);
}

// libxlsxwriter prints every number with "%.16G", which follows the
// thread's LC_NUMERIC: under a Polish locale (the window sets the user's)
// 2.81 would be written "2,81" and every reader would take the cell for
// broken. The C locale is set for this thread alone while the workbook is
// built and written.
class CNumbersInThisThread {
 public:
  CNumbersInThisThread() {
    // Messages and the rest keep the user's language; only numbers change.
    const locale_t current = ::duplocale(::uselocale(static_cast<locale_t>(0)));
    if (current != static_cast<locale_t>(0)) {
      numbers_ = ::newlocale(LC_NUMERIC_MASK, "C", current);
      if (numbers_ == static_cast<locale_t>(0)) ::freelocale(current);
    }
    if (numbers_ == static_cast<locale_t>(0)) {
      throw Error("Nie można ustawić zapisu liczb z kropką dziesiętną.");
    }
    previous_ = ::uselocale(numbers_);
  }
  CNumbersInThisThread(const CNumbersInThisThread&) = delete;
  CNumbersInThisThread& operator=(const CNumbersInThisThread&) = delete;
  ~CNumbersInThisThread() {
    ::uselocale(previous_);
    ::freelocale(numbers_);
  }

 private:
  locale_t numbers_ = static_cast<locale_t>(0);
  locale_t previous_ = static_cast<locale_t>(0);
};

struct WorkbookFree {
  decltype(&::lxw_workbook_free) free;
  void operator()(lxw_workbook* workbook) const { free(workbook); }
};
using WorkbookPtr = std::unique_ptr<lxw_workbook, WorkbookFree>;

// Characters a text takes on screen: UTF-8 sequences counted once.
double TextWidth(const std::string& text) {
  return static_cast<double>(std::count_if(
      text.begin(), text.end(),
      [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// A remaining life of 0, in the window's words.
const std::string kLifeZero = "0 (natychmiast)";

int Decimals(const SheetColumn& column) {
  return std::clamp(column.decimals, 0, kMaxDecimals);
}

// The characters of `value` in `format` with `precision`, as printf's
// "%.*f" ("%.*g" for general) gives them: std::to_chars with a precision
// is printf's exact rounding without its cost, paid on every number of a
// sheet.
double PrintedWidth(double value, std::chars_format format, int precision) {
  char text[400];
  const std::to_chars_result printed =
      std::to_chars(text, text + sizeof text, value, format, precision);
  return static_cast<double>(printed.ptr - text);
}

double NumberWidth(double value, const SheetColumn& column) {
  switch (column.format) {
    case SheetColumn::Format::kInteger:
      return PrintedWidth(value, std::chars_format::fixed, 0);
    case SheetColumn::Format::kLife:
      if (value == 0) return TextWidth(kLifeZero);
      [[fallthrough]];
    case SheetColumn::Format::kFixed:
      return PrintedWidth(value, std::chars_format::fixed, Decimals(column));
    case SheetColumn::Format::kText:
    case SheetColumn::Format::kDate:
      break;
  }
  // Excel's General form shows at most 11 characters in a wide column.
  return std::min(11.0, PrintedWidth(value, std::chars_format::general, 10));
}

// The day a date column's text names, when Excel can hold it as a date.
std::optional<CalendarDate> ExcelDate(const std::string& text) {
  try {
    const CalendarDate date = CalendarDate::Parse(text);
    if (date.year() >= 1900) return date;
  } catch (const InputError&) {
  }
  return std::nullopt;
}

// The formats a workbook's cells take, made once per workbook.
class Formats {
 public:
  Formats(const XlsxWriterFunctions& lxw, lxw_workbook* workbook)
      : lxw_(lxw), workbook_(workbook) {
    title_ = lxw_.workbook_add_format(workbook);
    lxw_.format_set_bold(title_);
    lxw_.format_set_text_wrap(title_);
    lxw_.format_set_align(title_, LXW_ALIGN_VERTICAL_TOP);
    integer_ = lxw_.workbook_add_format(workbook);
    lxw_.format_set_num_format(integer_, "0");
    date_ = lxw_.workbook_add_format(workbook);
    lxw_.format_set_num_format(date_, "yyyy-mm-dd");
  }

  lxw_format* title() const { return title_; }
  lxw_format* date() const { return date_; }

  // The format of an editable column's empty cells: unlocked, showing a
  // date or a number as the column shows it.
  lxw_format* Unlocked(const SheetColumn& column) {
    const std::string code =
        column.format == SheetColumn::Format::kDate      ? "yyyy-mm-dd"
        : column.format == SheetColumn::Format::kInteger ? "0"
        : column.format == SheetColumn::Format::kFixed ||
                column.format == SheetColumn::Format::kLife
            ? (Decimals(column) == 0
                   ? "0"
                   : "0." + std::string(
                                static_cast<std::size_t>(Decimals(column)), '0'))
            : "";
    lxw_format*& format = unlocked_[code];
    if (format == nullptr) {
      format = lxw_.workbook_add_format(workbook_);
      lxw_.format_set_unlocked(format);
      if (!code.empty()) lxw_.format_set_num_format(format, code.c_str());
    }
    return format;
  }

  // Format of a number in `column`; nullptr is Excel's General.
  lxw_format* Number(const SheetColumn& column) {
    switch (column.format) {
      case SheetColumn::Format::kInteger:
        return integer_;
      case SheetColumn::Format::kFixed:
        return Fixed(Decimals(column));
      case SheetColumn::Format::kLife:
        return FixedWithZero(Decimals(column), kLifeZero);
      case SheetColumn::Format::kText:
      case SheetColumn::Format::kDate:
        break;
    }
    return nullptr;
  }

 private:
  lxw_format* Fixed(int decimals) {
    lxw_format*& format = fixed_[static_cast<std::size_t>(decimals)];
    if (format == nullptr) {
      format = lxw_.workbook_add_format(workbook_);
      const std::string code =
          decimals == 0 ? "0" : "0." + std::string(decimals, '0');
      lxw_.format_set_num_format(format, code.c_str());
    }
    return format;
  }

  // Positive and negative numbers as Fixed, a zero as the quoted text.
  lxw_format* FixedWithZero(int decimals, const std::string& zero_text) {
    const std::string fixed =
        decimals == 0 ? "0" : "0." + std::string(decimals, '0');
    std::string quoted;
    for (const char c : zero_text) {
      if (c == '"') quoted += '"';
      quoted += c;
    }
    const std::string code = fixed + ";-" + fixed + ";\"" + quoted + "\"";
    lxw_format*& format = with_zero_[code];
    if (format == nullptr) {
      format = lxw_.workbook_add_format(workbook_);
      lxw_.format_set_num_format(format, code.c_str());
    }
    return format;
  }

  const XlsxWriterFunctions& lxw_;
  lxw_workbook* workbook_;
  std::map<std::string, lxw_format*> with_zero_;
  std::map<std::string, lxw_format*> unlocked_;
  lxw_format* title_;
  lxw_format* integer_;
  lxw_format* date_;
  std::array<lxw_format*, kMaxDecimals + 1> fixed_{};
};

// Writes one sheet's cells and layout; every library call is checked.
class SheetWriter {
 public:
  SheetWriter(const XlsxWriterFunctions& lxw, const std::string& path,
              const Sheet& sheet, Formats& formats, lxw_worksheet* worksheet)
      : lxw_(lxw),
        path_(path),
        sheet_(sheet),
        formats_(formats),
        worksheet_(worksheet),
        widths_(sheet.columns.size(), kMinColumnWidth) {}

  void Write() {
    WriteTitles();
    for (std::size_t r = 0; r < sheet_.streamed_rows; ++r) {
      WriteRow(r, sheet_.streamed_row(r));
    }
    for (std::size_t r = 0; r < sheet_.rows.size(); ++r) {
      WriteRow(sheet_.streamed_rows + r, sheet_.rows[r]);
    }
    SetLayout();
  }

 private:
  void Check(lxw_error error) const {
    if (error != LXW_NO_ERROR) {
      ThrowWorkbookError(
          path_, "arkusz „" + sheet_.name + "”: " + lxw_.lxw_strerror(error));
    }
  }

  void Widen(std::size_t column, double width) {
    widths_[column] = std::max(widths_[column], width + 1);
  }

  void WriteTitles() {
    for (std::size_t c = 0; c < sheet_.columns.size(); ++c) {
      const std::string& title = sheet_.columns[c].title;
      Check(lxw_.worksheet_write_string(worksheet_, 0, static_cast<lxw_col_t>(c),
                                   title.c_str(), formats_.title()));
      Widen(c, TextWidth(title) + kFilterButtonWidth);
    }
  }

  void WriteRow(std::size_t r, const std::vector<Cell>& row) {
    if (row.size() > sheet_.columns.size()) {
      ThrowWorkbookError(path_, "arkusz „" + sheet_.name + "”, wiersz " +
                                    std::to_string(r + 2) +
                                    " ma więcej komórek niż kolumn");
    }
    if (r + 1 >= LXW_ROW_MAX) {
      ThrowWorkbookError(path_,
                         "arkusz „" + sheet_.name +
                             "” ma więcej wierszy, niż mieści skoroszyt");
    }
    for (std::size_t c = 0; c < row.size(); ++c) WriteCell(r, c, row[c]);
  }

  void WriteCell(std::size_t r, std::size_t c, const Cell& cell) {
    const auto excel_row = static_cast<lxw_row_t>(r + 1);
    const auto excel_column = static_cast<lxw_col_t>(c);
    const SheetColumn& column = sheet_.columns[c];
    if (const auto* text = std::get_if<std::string>(&cell)) {
      WriteText(excel_row, excel_column, column, *text);
    } else if (std::holds_alternative<std::monostate>(cell)) {
      return;
    } else {
      const double value =
          std::holds_alternative<double>(cell)
              ? std::get<double>(cell)
              : static_cast<double>(std::get<std::int64_t>(cell));
      CheckFinite(r, column, value);
      Check(lxw_.worksheet_write_number(worksheet_, excel_row, excel_column, value,
                                   formats_.Number(column)));
      Widen(c, NumberWidth(value, column));
    }
  }

  void WriteText(lxw_row_t row, lxw_col_t c, const SheetColumn& column,
                 const std::string& text) {
    if (column.format == SheetColumn::Format::kDate) {
      if (const std::optional<CalendarDate> date = ExcelDate(text)) {
        lxw_datetime when{date->year(),
                          static_cast<int>(date->month()),
                          static_cast<int>(date->day()),
                          0,
                          0,
                          0.0};
        Check(lxw_.worksheet_write_datetime(worksheet_, row, c, &when,
                                       formats_.date()));
        Widen(c, 10);
        return;
      }
    }
    Check(lxw_.worksheet_write_string(worksheet_, row, c, text.c_str(), nullptr));
    Widen(c, TextWidth(text));
  }

  // Excel has no inf or NaN; a wrong number must not pass as a blank.
  void CheckFinite(std::size_t r, const SheetColumn& column,
                   double value) const {
    if (std::isfinite(value)) return;
    throw ArithmeticError("Arkusz „" + sheet_.name + "”, wiersz " +
                          std::to_string(r + 2) + ", kolumna „" + column.title +
                          "”: wartość " + FormatGeneral(value) +
                          " nie jest liczbą skończoną.");
  }

  void SetLayout() {
    if (sheet_.columns.empty()) return;
    lxw_.worksheet_freeze_panes(worksheet_, 1, 0);
    const auto last_column = static_cast<lxw_col_t>(sheet_.columns.size() - 1);
    Check(lxw_.worksheet_autofilter(
        worksheet_, 0, 0,
        static_cast<lxw_row_t>(sheet_.streamed_rows + sheet_.rows.size()),
        last_column));
    for (std::size_t c = 0; c < widths_.size(); ++c) {
      const SheetColumn& column = sheet_.columns[c];
      Check(lxw_.worksheet_set_column(
          worksheet_, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c),
          std::min(widths_[c], kMaxColumnWidth),
          column.editable ? formats_.Unlocked(column) : nullptr));
    }
    if (sheet_.protect) lxw_.worksheet_protect(worksheet_, nullptr, nullptr);
    // Printed: landscape, every column on one page's width (as many pages
    // down as the rows need), the titles on top of every page.
    lxw_.worksheet_set_landscape(worksheet_);
    lxw_.worksheet_fit_to_pages(worksheet_, 1, 0);
    Check(lxw_.worksheet_repeat_rows(worksheet_, 0, 0));
  }

  const XlsxWriterFunctions& lxw_;
  const std::string& path_;
  const Sheet& sheet_;
  Formats& formats_;
  lxw_worksheet* worksheet_;
  std::vector<double> widths_;
};

lxw_worksheet* AddSheet(const XlsxWriterFunctions& lxw, const std::string& path,
                        lxw_workbook* workbook, const Sheet& sheet) {
  if (sheet.columns.size() > LXW_COL_MAX) {
    ThrowWorkbookError(path, "arkusz „" + sheet.name + "” ma za wiele kolumn");
  }
  const lxw_error error =
      lxw.workbook_validate_sheet_name(workbook, sheet.name.c_str());
  if (error != LXW_NO_ERROR) {
    ThrowWorkbookError(path, "niedozwolona nazwa arkusza „" + sheet.name +
                                 "” (" + lxw.lxw_strerror(error) + ")");
  }
  lxw_worksheet* worksheet =
      lxw.workbook_add_worksheet(workbook, sheet.name.c_str());
  if (worksheet == nullptr) ThrowWorkbookError(path, SystemReason(ENOMEM));
  return worksheet;
}

}  // namespace

Sheet WholeSheet(Sheet sheet) {
  std::vector<std::vector<Cell>> rows;
  rows.reserve(sheet.streamed_rows + sheet.rows.size());
  for (std::size_t r = 0; r < sheet.streamed_rows; ++r) {
    rows.push_back(sheet.streamed_row(r));
  }
  for (std::vector<Cell>& row : sheet.rows) rows.push_back(std::move(row));
  sheet.rows = std::move(rows);
  sheet.streamed_rows = 0;
  sheet.streamed_row = nullptr;
  return sheet;
}

namespace {

// Sheet k of `count`, as given or made into `made`.
using SheetAt = std::function<const Sheet&(std::size_t k, Sheet& made)>;

void WriteSheets(const std::string& path, std::size_t count,
                 const SheetAt& sheet_at) {
  if (count == 0) ThrowWorkbookError(path, "skoroszyt nie ma arkuszy");
  const XlsxWriterLibrary& library = TheXlsxWriterLibrary();
  if (!library.failure.empty()) ThrowWorkbookError(path, library.failure);
  const XlsxWriterFunctions& lxw = library.functions;
  const CNumbersInThisThread c_numbers;
  TemporaryFile temporary(path, "skoroszytu");
  // Each row goes to the sheet's temporary file as the next is begun, so
  // that a long line's 100,000 rows are never held as cells: the rows of a
  // sheet are written top down, its titles first, and everything else of a
  // sheet (widths, filter, panes, print setup) is kept apart from its rows.
  // Texts are then written in their cells rather than in a shared table.
  lxw_workbook_options options{};
  options.constant_memory = LXW_TRUE;
  WorkbookPtr workbook(lxw.workbook_new_opt(temporary.path().c_str(), &options),
                       WorkbookFree{lxw.lxw_workbook_free});
  if (workbook == nullptr) ThrowWorkbookError(path, SystemReason(ENOMEM));
  Formats formats(lxw, workbook.get());
  for (std::size_t k = 0; k < count; ++k) {
    // A sheet made when its turn comes is gone once written: a workbook
    // holds one sheet's cells at a time.
    Sheet made;
    const Sheet& sheet = sheet_at(k, made);
    SheetWriter(lxw, path, sheet, formats,
                AddSheet(lxw, path, workbook.get(), sheet))
        .Write();
  }
  // workbook_close assembles the file and frees the workbook, failed or not.
  const lxw_error closed = lxw.workbook_close(workbook.release());
  if (closed != LXW_NO_ERROR) {
    ThrowWorkbookError(path, lxw.lxw_strerror(closed));
  }
  temporary.RenameTo(path);
}

}  // namespace

void WriteWorkbook(const std::string& path, std::span<const Sheet> sheets) {
  WriteSheets(
      path, sheets.size(),
      [sheets](std::size_t k, Sheet&) -> const Sheet& { return sheets[k]; });
}

void WriteWorkbook(const std::string& path, std::size_t count,
                   const std::function<Sheet(std::size_t)>& sheet_at) {
  WriteSheets(path, count,
              [&sheet_at](std::size_t k, Sheet& made) -> const Sheet& {
                made = sheet_at(k);
                return made;
              });
}

}  // namespace tubalis
