// libxlsxwriter, which writes the planning workbook, opened when the first
// workbook is written: a run without --xlsx never loads it.
#ifndef TUBALIS_PLANNING_XLSXWRITER_LIBRARY_H_
#define TUBALIS_PLANNING_XLSXWRITER_LIBRARY_H_

#include <xlsxwriter.h>

#include <string>

namespace tubalis {

// The libxlsxwriter functions the workbook writer calls, each of the type
// <xlsxwriter.h> declares: a call through the table is compiled against the
// header.
struct XlsxWriterFunctions {
  decltype(&::workbook_new) workbook_new;
  decltype(&::workbook_new_opt) workbook_new_opt;
  decltype(&::workbook_add_worksheet) workbook_add_worksheet;
  decltype(&::workbook_add_format) workbook_add_format;
  decltype(&::workbook_validate_sheet_name) workbook_validate_sheet_name;
  decltype(&::workbook_close) workbook_close;
  decltype(&::lxw_workbook_free) lxw_workbook_free;
  decltype(&::lxw_strerror) lxw_strerror;
  decltype(&::format_set_bold) format_set_bold;
  decltype(&::format_set_text_wrap) format_set_text_wrap;
  decltype(&::format_set_align) format_set_align;
  decltype(&::format_set_num_format) format_set_num_format;
  decltype(&::format_set_unlocked) format_set_unlocked;
  decltype(&::worksheet_write_string) worksheet_write_string;
  decltype(&::worksheet_write_number) worksheet_write_number;
  decltype(&::worksheet_write_datetime) worksheet_write_datetime;
  decltype(&::worksheet_freeze_panes) worksheet_freeze_panes;
  decltype(&::worksheet_autofilter) worksheet_autofilter;
  decltype(&::worksheet_set_column) worksheet_set_column;
  decltype(&::worksheet_set_landscape) worksheet_set_landscape;
  decltype(&::worksheet_fit_to_pages) worksheet_fit_to_pages;
  decltype(&::worksheet_repeat_rows) worksheet_repeat_rows;
  decltype(&::worksheet_protect) worksheet_protect;
};

struct XlsxWriterLibrary {
  XlsxWriterFunctions functions{};
  // "" when every function was found; otherwise why not, in Polish:
  // "brak biblioteki libxlsxwriter.so.4 (...)"
  std::string failure;
};

// libxlsxwriter opened from `soname` ("libxlsxwriter.so.4") and its
// functions looked up.
XlsxWriterLibrary LoadXlsxWriterLibrary(const std::string& soname);

// The libxlsxwriter the program was built against, loaded by the first call
// (from any thread; the others wait for it) and kept to the end of the
// process.
const XlsxWriterLibrary& TheXlsxWriterLibrary();

}  // namespace tubalis

#endif  // TUBALIS_PLANNING_XLSXWRITER_LIBRARY_H_
