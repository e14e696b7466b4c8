// cairo, which draws the excavation sheets (PDF), opened when the first
// sheets are written: a run without them never loads it.
#ifndef TUBALIS_PLANNING_CAIRO_LIBRARY_H_
#define TUBALIS_PLANNING_CAIRO_LIBRARY_H_

#include <cairo-pdf.h>
#include <cairo.h>

#include <string>

namespace tubalis {

// The cairo functions the sheets call, each of the type <cairo.h> declares.
struct CairoFunctions {
  decltype(&::cairo_pdf_surface_create) cairo_pdf_surface_create;
  decltype(&::cairo_pdf_surface_set_metadata) cairo_pdf_surface_set_metadata;
  decltype(&::cairo_surface_finish) cairo_surface_finish;
  decltype(&::cairo_surface_status) cairo_surface_status;
  decltype(&::cairo_surface_destroy) cairo_surface_destroy;
  decltype(&::cairo_create) cairo_create;
  decltype(&::cairo_destroy) cairo_destroy;
  decltype(&::cairo_status) cairo_status;
  decltype(&::cairo_status_to_string) cairo_status_to_string;
  decltype(&::cairo_show_page) cairo_show_page;
  decltype(&::cairo_select_font_face) cairo_select_font_face;
  decltype(&::cairo_set_font_size) cairo_set_font_size;
  decltype(&::cairo_text_extents) cairo_text_extents;
  decltype(&::cairo_get_scaled_font) cairo_get_scaled_font;
  decltype(&::cairo_scaled_font_reference) cairo_scaled_font_reference;
  decltype(&::cairo_scaled_font_destroy) cairo_scaled_font_destroy;
  decltype(&::cairo_scaled_font_status) cairo_scaled_font_status;
  decltype(&::cairo_scaled_font_text_extents) cairo_scaled_font_text_extents;
  decltype(&::cairo_show_text) cairo_show_text;
  decltype(&::cairo_move_to) cairo_move_to;
  decltype(&::cairo_line_to) cairo_line_to;
  decltype(&::cairo_rectangle) cairo_rectangle;
  decltype(&::cairo_stroke) cairo_stroke;
  decltype(&::cairo_fill) cairo_fill;
  decltype(&::cairo_set_source_rgb) cairo_set_source_rgb;
  decltype(&::cairo_set_line_width) cairo_set_line_width;
  decltype(&::cairo_set_dash) cairo_set_dash;
};

struct CairoLibrary {
  CairoFunctions functions{};
  // "" when every function was found; otherwise why not, in Polish.
  std::string failure;
};

// cairo opened from `soname` ("libcairo.so.2") and its functions looked up.
CairoLibrary LoadCairoLibrary(const std::string& soname);

// The cairo the program was built against, loaded by the first call (from
// any thread; the others wait for it) and kept to the end of the process.
const CairoLibrary& TheCairoLibrary();

}  // namespace tubalis

#endif  // TUBALIS_PLANNING_CAIRO_LIBRARY_H_
