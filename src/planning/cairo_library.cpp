/*
 * Opens the cairo shared library at run time and fills a table of function pointers, one per cairo
 * call the excavation sheets use. LoadCairoLibrary binds each pointer by its own symbol name and
 * copies the loader's failure text; TheCairoLibrary keeps one loaded copy for the whole process.
 */
#include "planning/cairo_library.h"

#include "common/shared_library.h"

namespace tubalis {

CairoLibrary LoadCairoLibrary(const std::string& soname) {
  SharedLibrary library(soname);
  CairoLibrary cairo;
  CairoFunctions& f = cairo.functions;
// Turns each field name into the symbol string it is looked up by, so a field and its symbol
// cannot drift apart.
#define TUBALIS_BIND(name) library.Bind(f.name, #name)
  TUBALIS_BIND(cairo_pdf_surface_create);
  TUBALIS_BIND(cairo_pdf_surface_set_metadata);
  TUBALIS_BIND(cairo_surface_finish);
  TUBALIS_BIND(cairo_surface_status);
  TUBALIS_BIND(cairo_surface_destroy);
  TUBALIS_BIND(cairo_create);
  TUBALIS_BIND(cairo_destroy);
  TUBALIS_BIND(cairo_status);
  TUBALIS_BIND(cairo_status_to_string);
  TUBALIS_BIND(cairo_show_page);
  TUBALIS_BIND(cairo_select_font_face);
  TUBALIS_BIND(cairo_set_font_size);
  TUBALIS_BIND(cairo_text_extents);
  TUBALIS_BIND(cairo_get_scaled_font);
  TUBALIS_BIND(cairo_scaled_font_reference);
  TUBALIS_BIND(cairo_scaled_font_destroy);
  TUBALIS_BIND(cairo_scaled_font_status);
  TUBALIS_BIND(cairo_scaled_font_text_extents);
  TUBALIS_BIND(cairo_show_text);
  TUBALIS_BIND(cairo_move_to);
  TUBALIS_BIND(cairo_line_to);
  TUBALIS_BIND(cairo_rectangle);
  TUBALIS_BIND(cairo_stroke);
  TUBALIS_BIND(cairo_fill);
  TUBALIS_BIND(cairo_set_source_rgb);
  TUBALIS_BIND(cairo_set_line_width);
  TUBALIS_BIND(cairo_set_dash);
#undef TUBALIS_BIND
  cairo.failure = library.failure();
  return cairo;
}

const CairoLibrary& TheCairoLibrary() {
  // A function-local static is initialised once under the language's thread-safe rule, so
  // concurrent first calls wait for it.
  static const CairoLibrary cairo = LoadCairoLibrary(TUBALIS_CAIRO_SONAME);
  return cairo;
}

}  // namespace tubalis
