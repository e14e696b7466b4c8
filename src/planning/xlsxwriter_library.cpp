#include "planning/xlsxwriter_library.h"

#include "common/shared_library.h"

namespace tubalis {

XlsxWriterLibrary LoadXlsxWriterLibrary(const std::string& soname) {
  SharedLibrary library(soname);
  XlsxWriterLibrary xlsxwriter;
  XlsxWriterFunctions& f = xlsxwriter.functions;
  // The member and the symbol are one name, written once: a function can
  // never be bound to another's slot.
#define TUBALIS_BIND(name) library.Bind(f.name, #name)
  TUBALIS_BIND(workbook_new);
  TUBALIS_BIND(workbook_new_opt);
  TUBALIS_BIND(workbook_add_worksheet);
  TUBALIS_BIND(workbook_add_format);
  TUBALIS_BIND(workbook_validate_sheet_name);
  TUBALIS_BIND(workbook_close);
  TUBALIS_BIND(lxw_workbook_free);
  TUBALIS_BIND(lxw_strerror);
  TUBALIS_BIND(format_set_bold);
  TUBALIS_BIND(format_set_text_wrap);
  TUBALIS_BIND(format_set_align);
  TUBALIS_BIND(format_set_num_format);
  TUBALIS_BIND(format_set_unlocked);
  TUBALIS_BIND(worksheet_write_string);
  TUBALIS_BIND(worksheet_write_number);
  TUBALIS_BIND(worksheet_write_datetime);
  TUBALIS_BIND(worksheet_freeze_panes);
  TUBALIS_BIND(worksheet_autofilter);
  TUBALIS_BIND(worksheet_set_column);
  TUBALIS_BIND(worksheet_set_landscape);
  TUBALIS_BIND(worksheet_fit_to_pages);
  TUBALIS_BIND(worksheet_repeat_rows);
  TUBALIS_BIND(worksheet_protect);
#undef TUBALIS_BIND
  xlsxwriter.failure = library.failure();
  return xlsxwriter;
}

const XlsxWriterLibrary& TheXlsxWriterLibrary() {
  // A function-local static is built once even when two threads ask.
  static const XlsxWriterLibrary xlsxwriter =
      LoadXlsxWriterLibrary(TUBALIS_XLSXWRITER_SONAME);
  return xlsxwriter;
}

}  // namespace tubalis
