#include "planning/dig_sheets.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/codepage.h"
#include "common/error.h"
#include "common/number_forms.h"
#include "common/temporary_file.h"
#include "common/vendor_text.h"
#include "methods/defect_input.h"
#include "planning/cairo_library.h"
#include "planning/field_location.h"

namespace tubalis {
namespace {

// A4 landscape, in points. No text of a page reaches into the margin.
constexpr double kPageWidth = 841.89;
constexpr double kPageHeight = 595.28;
constexpr double kMargin = 30;
constexpr double kTextWidth = kPageWidth - 2 * kMargin;
constexpr char kFont[] = "Liberation Sans";
constexpr std::size_t kMaxTextBytes = 400;
constexpr double kPi = 3.14159265358979323846;
// The sheets are read by a Polish crew, whatever the locale of the machine
// that wrote them.
constexpr char kDecimal = ',';

// Baselines of the heading every page carries, of the page's title and of
// the first line under it (a title of several lines moves it down).
constexpr double kHeadingY[] = {43, 56, 68};
constexpr double kTitleY = 86;
constexpr double kTitleSize = 12;
constexpr double kTitleStep = 14;
constexpr std::size_t kMaxTitleLines = 4;
constexpr double kBelowTitle = 20;

// The list.
constexpr int kRowsPerListPage = 36;
constexpr double kListTitleY = 84;
constexpr double kListFirstRow = 108;
constexpr double kListRowStep = 12.5;

// The first page of a sheet: the data on the left, the joint drawn on the
// right, the crew's fields at the bottom.
constexpr double kLabelSize = 8.5;
constexpr double kRowStep = 12;
constexpr double kValueX = kMargin + 150;
constexpr double kValueWidth = 280;
constexpr double kDrawingLeft = 500;
constexpr double kDrawingRight = kPageWidth - kMargin - 10;
// From the drawing's heading to the last line under the joint.
constexpr double kDrawingHeight = 304;
constexpr double kCrewY = kPageHeight - kMargin - 60;
// The last baseline of a page's flow: above the crew's fields on the first
// page, above the margin on a continuation page (room for descenders).
constexpr double kFirstPageBottom = kCrewY - 16;
constexpr double kPageBottom = kPageHeight - kMargin - 4;

// The cluster's member table.
constexpr double kMemberSize = 7.5;
constexpr double kMemberStep = 9.5;
constexpr double kCellGap = 6;
constexpr double kColumnGap = 16;
constexpr int kMaxMemberColumns = 3;

const char* const kWhat = "kart wykopów";

std::string FileName(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Windows-1250 text of the job as UTF-8, blanks around it dropped.
std::string Utf8(const std::string& cp1250) {
  const auto first = cp1250.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  const auto last = cp1250.find_last_not_of(' ');
  return Cp1250ToUtf8(std::string_view(cp1250).substr(first, last - first + 1));
}

// The method as the engineer names it on the sheets.
std::string MethodTitle(Method method) {
  switch (method) {
    case Method::kB31g:
      return "B31G";
    case Method::kModifiedB31g:
      return "zmodyfikowana B31G";
    case Method::kDnvRpF101:
      return "DNV-RP-F101";
  }
  return "";
}

// `digits` decimals with the decimal comma and no grouping: "14078,039".
std::string Num(double value, int digits) {
  return Cp1250ToUtf8(FormatFixed(
      value, {.precision = 15, .digits = digits, .decimal = kDecimal}));
}

std::string Opt(const std::optional<double>& value, int digits) {
  return value ? Num(*value, digits) : "-";
}

// `end` moved back to the start of the character it falls in.
std::size_t CharBoundary(const std::string& utf8, std::size_t end) {
  while (end > 0 && end < utf8.size() &&
         (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80) {
    --end;
  }
  return end;
}

// The start of the character after the one at `start`.
std::size_t NextCharacter(const std::string& utf8, std::size_t start) {
  std::size_t next = start + 1;
  while (next < utf8.size() &&
         (static_cast<unsigned char>(utf8[next]) & 0xC0) == 0x80) {
    ++next;
  }
  return next;
}

// A font of the sheets: its size and weight.
struct Face {
  double size = 8.5;
  bool bold = false;
};

// The drawing surface: one PDF, its pages, text and lines.
class Pdf {
 public:
  Pdf(const std::string& final_path, const std::string& path)
      : f_(Library(final_path)), final_path_(final_path) {
    surface_ =
        f_.cairo_pdf_surface_create(path.c_str(), kPageWidth, kPageHeight);
    Check(f_.cairo_surface_status(surface_));
    f_.cairo_pdf_surface_set_metadata(surface_, CAIRO_PDF_METADATA_CREATOR,
                                      "TUBALIS");
    cr_ = f_.cairo_create(surface_);
    Check(f_.cairo_status(cr_));
    f_.cairo_set_line_width(cr_, 0.6);
  }
  Pdf(const Pdf&) = delete;
  Pdf& operator=(const Pdf&) = delete;
  ~Pdf() {
    ReleaseFonts();
    if (cr_ != nullptr) f_.cairo_destroy(cr_);
    if (surface_ != nullptr) f_.cairo_surface_destroy(surface_);
  }

  void EndPage() {
    f_.cairo_show_page(cr_);
    Check(f_.cairo_status(cr_));
  }

  void Finish() {
    ReleaseFonts();
    f_.cairo_destroy(cr_);
    cr_ = nullptr;
    f_.cairo_surface_finish(surface_);
    Check(f_.cairo_surface_status(surface_));
  }

  // How far `utf8` advances in `face`, from the start of a line: the sum of
  // its characters' advances, added up in order as cairo adds them (the
  // sheets' font has no kerning), each character measured once per face.
  // A sheet measures several hundred texts, most of them the same labels,
  // digits and letters again, and asking cairo for each costs more than
  // drawing it.
  double Width(const std::string& utf8, Face face) {
    Advances& advances = AdvancesOf(face);
    double width = 0;
    for (std::size_t at = 0; at < utf8.size() && utf8[at] != '\0';) {
      const std::optional<double> advance = CharacterAdvance(advances, utf8, at);
      if (!advance) return MeasuredWidth(utf8, advances);
      width += *advance;
    }
    return width;
  }

  // The longest start of `utf8`, cut at a character, that fits `width`
  // with the mark of the cut; `utf8` itself when it fits.
  std::string Fit(const std::string& utf8, double width, Face face) {
    if (Width(utf8, face) <= width) return utf8;
    std::size_t fits = 0;  // bytes of the longest start known to fit
    std::size_t fails = utf8.size();
    while (true) {
      std::size_t mid = CharBoundary(utf8, fits + (fails - fits) / 2);
      if (mid <= fits) mid = NextCharacter(utf8, fits);
      if (mid >= fails) break;
      if (Width(utf8.substr(0, mid) + "…", face) <= width) {
        fits = mid;
      } else {
        fails = mid;
      }
    }
    return utf8.substr(0, fits) + "…";
  }

  // Text from (x, y) on its baseline, cut with "…" to `width` when given.
  void Text(double x, double y, const std::string& utf8, Face face,
            double width = 0) {
    const std::string shown = width > 0 ? Fit(utf8, width, face) : utf8;
    Font(face);
    f_.cairo_move_to(cr_, x, y);
    f_.cairo_show_text(cr_, shown.c_str());
  }

  // Text ending at x: numbers stand right-aligned in their columns.
  void TextRight(double x, double y, const std::string& utf8, Face face) {
    const double width = Width(utf8, face);
    Font(face);
    f_.cairo_move_to(cr_, x - width, y);
    f_.cairo_show_text(cr_, utf8.c_str());
  }

  void Line(double x0, double y0, double x1, double y1, double width = 0.6) {
    f_.cairo_set_line_width(cr_, width);
    f_.cairo_move_to(cr_, x0, y0);
    f_.cairo_line_to(cr_, x1, y1);
    f_.cairo_stroke(cr_);
  }

  void Box(double x, double y, double w, double h, bool filled) {
    f_.cairo_rectangle(cr_, x, y, w, h);
    if (filled) {
      f_.cairo_fill(cr_);
    } else {
      f_.cairo_set_line_width(cr_, 0.6);
      f_.cairo_stroke(cr_);
    }
  }

  void Colour(double r, double g, double b) {
    f_.cairo_set_source_rgb(cr_, r, g, b);
  }

  void Dashed(bool on) {
    const double dash[] = {3.0, 2.0};
    f_.cairo_set_dash(cr_, dash, on ? 2 : 0, 0);
  }

 private:
  void ReleaseFonts() {
    for (Advances& advances : advances_) {
      f_.cairo_scaled_font_destroy(advances.font);
    }
    advances_.clear();
  }

  static const CairoFunctions& Library(const std::string& final_path) {
    const CairoLibrary& library = TheCairoLibrary();
    if (!library.failure.empty()) {
      throw IoError("Nie można zapisać " + std::string(kWhat) + " „" +
                    final_path + "”: " + library.failure + ".");
    }
    return library.functions;
  }

  void Check(cairo_status_t status) const {
    if (status == CAIRO_STATUS_SUCCESS) return;
    throw IoError("Nie można zapisać " + std::string(kWhat) + " „" +
                  final_path_ + "”: " + f_.cairo_status_to_string(status) +
                  ".");
  }

  // The face texts are drawn in; selected only when it changes.
  void Font(Face face) {
    if (font_ && font_->size == face.size && font_->bold == face.bold) return;
    f_.cairo_select_font_face(
        cr_, kFont, CAIRO_FONT_SLANT_NORMAL,
        face.bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    f_.cairo_set_font_size(cr_, face.size);
    font_ = face;
  }

  // A face's font as cairo scales it and the advances of the characters
  // measured in it so far (NaN: not yet), by code point; the few beyond
  // the table's end in `others`.
  static constexpr char32_t kTabled = 0x2400;  // past "…", "↑", "≥", "×"
  struct Advances {
    Face face;
    cairo_scaled_font_t* font = nullptr;
    std::vector<double> tabled;
    std::vector<std::pair<char32_t, double>> others;
  };

  Advances& AdvancesOf(Face face) {
    for (Advances& advances : advances_) {
      if (advances.face.size == face.size && advances.face.bold == face.bold) {
        return advances;
      }
    }
    Font(face);
    Advances& advances = advances_.emplace_back();
    advances.face = face;
    advances.font =
        f_.cairo_scaled_font_reference(f_.cairo_get_scaled_font(cr_));
    advances.tabled.assign(kTabled, std::nan(""));
    return advances;
  }

  // The advance of the character at `at`, which moves past it; none where
  // cairo would not take the bytes for a character (its UTF-8 check), or
  // would not draw it by itself.
  std::optional<double> CharacterAdvance(Advances& advances,
                                         const std::string& utf8,
                                         std::size_t& at) {
    const std::size_t start = at;
    const auto byte = [&utf8](std::size_t k) {
      return static_cast<unsigned char>(utf8[k]);
    };
    char32_t code = byte(at);
    std::size_t length = 1;
    if (code >= 0x80) {
      if (code >= 0xC2 && code <= 0xDF) {
        length = 2;
        code &= 0x1F;
      } else if (code >= 0xE0 && code <= 0xEF) {
        length = 3;
        code &= 0x0F;
      } else {
        return std::nullopt;  // four bytes and invalid leads: cairo's way
      }
      if (start + length > utf8.size()) return std::nullopt;
      for (std::size_t k = start + 1; k < start + length; ++k) {
        if ((byte(k) & 0xC0) != 0x80) return std::nullopt;
        code = (code << 6) | (byte(k) & 0x3F);
      }
      // Overlong forms, surrogates and the non-characters from U+FDD0 on.
      if ((length == 3 && code < 0x800) || (code >= 0xD800 && code < 0xE000) ||
          code >= 0xFDD0) {
        return std::nullopt;
      }
    }
    at = start + length;
    double* known = nullptr;
    if (code < kTabled) {
      known = &advances.tabled[code];
    } else {
      for (auto& [other, advance] : advances.others) {
        if (other == code) known = &advance;
      }
    }
    if (known != nullptr && !std::isnan(*known)) return *known;
    cairo_text_extents_t extents;
    f_.cairo_scaled_font_text_extents(
        advances.font, utf8.substr(start, length).c_str(), &extents);
    if (f_.cairo_scaled_font_status(advances.font) != CAIRO_STATUS_SUCCESS) {
      return std::nullopt;
    }
    if (known == nullptr) {
      known = &advances.others.emplace_back(code, 0).second;
    }
    *known = extents.x_advance;
    return *known;
  }

  // `utf8` measured by cairo as a whole.
  double MeasuredWidth(const std::string& utf8, Advances& advances) {
    Font(advances.face);
    cairo_text_extents_t extents;
    f_.cairo_text_extents(cr_, utf8.c_str(), &extents);
    return extents.x_advance;
  }

  const CairoFunctions& f_;
  std::string final_path_;
  cairo_surface_t* surface_ = nullptr;
  cairo_t* cr_ = nullptr;
  std::optional<Face> font_;
  std::vector<Advances> advances_;
};

// `utf8` broken at its blanks into lines no wider than `width` (a word
// wider than a line is cut with "…").
std::vector<std::string> Wrap(Pdf& pdf, const std::string& utf8, double width,
                              Face face) {
  std::vector<std::string> lines;
  std::string line;
  std::size_t begin = 0;
  while (begin <= utf8.size()) {
    std::size_t end = utf8.find(' ', begin);
    if (end == std::string::npos) end = utf8.size();
    const std::string word = utf8.substr(begin, end - begin);
    const std::string longer = line.empty() ? word : line + " " + word;
    if (line.empty() || pdf.Width(longer, face) <= width) {
      line = longer;
    } else {
      lines.push_back(pdf.Fit(line, width, face));
      line = word;
    }
    begin = end + 1;
  }
  lines.push_back(pdf.Fit(line, width, face));
  return lines;
}

// A text the layout placed: x is its left edge (its right edge when
// `right`), y its baseline; already cut to its room.
struct Placed {
  double x = 0;
  double y = 0;
  Face face;
  bool right = false;
  std::string text;
};

// A horizontal rule under a table's heading.
struct Rule {
  double x0 = 0;
  double x1 = 0;
  double y = 0;
};

struct LaidPage {
  std::vector<Placed> texts;
  std::vector<Rule> rules;
};

// One excavation's sheet laid out: its first page carries the joint drawn
// from drawing_top down and the crew's fields; pages after it continue the
// data and the member table.
struct SheetLayout {
  std::vector<LaidPage> pages;
  double drawing_top = 0;
};

// What the sheets say of one excavation.
struct Excavation {
  const RepairItem* item = nullptr;
  PlanEntry entry;
  std::vector<int> regions;  // of every member, structural first
};

std::string Surface(const TDefect& d) {
  if (IsInternal(d)) return "wewnętrzna";
  if (!d.Side.empty() && d.Side.back() == 'z') return "zewnętrzna";
  return "nie podano";
}

std::optional<MarkerDistance> Nearest(const DefectLocation& at) {
  if (at.marker_upstream && at.marker_downstream) {
    return at.marker_upstream->distance_m <= at.marker_downstream->distance_m
               ? at.marker_upstream
               : at.marker_downstream;
  }
  return at.marker_upstream ? at.marker_upstream : at.marker_downstream;
}

// The member table's columns: each member's cell holds them side by side.
struct MemberColumn {
  const char* heading;
  bool right;  // numbers stand right-aligned
};
constexpr MemberColumn kMemberColumns[] = {
    {"Nr", true},          {"Wiersz", true}, {"Odl.", true}, {"Godz.", true},
    {"Dł. × szer.", true}, {"Głęb.", true},  {"Pow.", false}};
constexpr int kMemberFields = std::size(kMemberColumns);

// The layout step: places every text of one excavation's sheet, measured
// in the sheets' font, page after page. A line that does not fit above its
// page's bottom opens a continuation page, so a sheet grows by pages, never
// over its margins. Another line of data is one more Row().
class SheetComposer {
 public:
  SheetComposer(const Job& job, const JobPlan& plan, Pdf& pdf)
      : job_(job), plan_(plan), pdf_(pdf) {}

  SheetLayout Lay(std::size_t number, std::size_t count,
                  const Excavation& dig) {
    name_ = "Wykop " + std::to_string(number) + " z " + std::to_string(count);
    layout_ = SheetLayout();
    layout_.pages.emplace_back();
    const std::vector<std::string> title =
        Wrap(pdf_, Title(dig), kTextWidth, {kTitleSize, true});
    double y = kTitleY;
    for (std::size_t k = 0; k < title.size() && k < kMaxTitleLines; ++k) {
      const bool last = k + 1 == kMaxTitleLines && title.size() > k + 1;
      Add(kMargin, y, {kTitleSize, true}, last ? Closed(title[k]) : title[k]);
      y += kTitleStep;
    }
    y_ = y - kTitleStep + kBelowTitle;
    layout_.drawing_top = y_;
    Data(dig);
    if (dig.item->is_cluster) Members(dig.entry.defect_slots);
    return std::move(layout_);
  }

 private:
  // The last line of a title too long for the room above the drawing:
  // whole ranges and "…", never a number cut short; every member is in the
  // table below.
  std::string Closed(std::string line) {
    const Face face{kTitleSize, true};
    while (pdf_.Width(line + " …", face) > kTextWidth) {
      const std::size_t blank = line.find_last_of(' ');
      if (blank == std::string::npos) return pdf_.Fit(line, kTextWidth, face);
      line.resize(blank);
    }
    return line + " …";
  }

  // "Wykop 3 z 189: klaster 12, wady 2055–2092, 2094", "Wykop 5 z 189:
  // wada 1899"; the cluster numbered as in the workbook's sheet "klastry".
  std::string Title(const Excavation& dig) const {
    std::vector<int> numbers;
    for (const int slot : dig.entry.defect_slots) {
      numbers.push_back(job_.Defects[slot].Nr);
    }
    if (!dig.item->is_cluster) return name_ + ": wada " + NumberRanges(numbers);
    return name_ + ": klaster " + std::to_string(dig.item->index + 1) +
           ", wady " + NumberRanges(numbers);
  }

  // Where the crew digs and what it finds, then the assessment.
  void Data(const Excavation& dig) {
    const std::vector<int>& slots = dig.entry.defect_slots;
    const TDefect& lead = job_.Defects[dig.entry.lead_slot];
    const DefectLocation& at =
        plan_.defects[static_cast<std::size_t>(dig.entry.lead_slot - 1)]
            .location;
    std::vector<int> rows;
    for (const int slot : slots) {
      if (job_.Defects[slot].SourceRow > 0) {
        rows.push_back(job_.Defects[slot].SourceRow);
      }
    }
    Row("Wiersz raportu", rows.empty() ? "-" : NumberRanges(rows));
    Row("Nr rury", Utf8(lead.Joint).empty() ? "-" : Utf8(lead.Joint));
    Row("Odległość (odometr) [m]", Num(lead.Position, 3));
    Row("Od spoiny w górę [m]", Opt(at.to_upstream_weld_m, 3));
    Row("Do spoiny w dół [m]", Opt(at.to_downstream_weld_m, 3));
    Row("Znacznik w górę", MarkerText(at.marker_upstream));
    Row("Znacznik w dół", MarkerText(at.marker_downstream));
    Row("Położenie godzinowe",
        ClockText(lead.Clock) + " (godziny tarczy zegara, jak w raporcie)");
    Row("Powierzchnia", Surface(lead));
    Assessment(dig);
  }

  // The anomaly's size and material, each method's results, the governing
  // method and the life.
  void Assessment(const Excavation& dig) {
    const TDefect& lead = job_.Defects[dig.entry.lead_slot];
    double wall = lead.Wall;
    if (!dig.item->is_cluster) {
      Row("Długość, szerokość [mm]",
          Num(lead.Length, 1) + ", " + Num(lead.Width, 1));
      Row("Głębokość",
          Num(lead.Depth, 2) + " mm, " + Percent(lead) + " % ścianki");
    } else {
      const ClusterShape& shape =
          plan_.clusters[static_cast<std::size_t>(dig.item->index)].shape;
      Row("Klaster: długość, głębokość",
          Num(shape.length_mm, 1) + " mm, " + Num(shape.depth_mm, 2) + " mm");
      wall = shape.wall_mm;
    }
    const MethodInput input =
        MethodInputFor(job_, lead, plan_.settings.user_smts);
    Row("Ścianka, średnica [mm]", Num(wall, 2) + ", " + Num(job_.Diameter, 1));
    Row("SMYS, SMTS, MAOP [MPa]", Num(input.smys, 1) + ", " +
                                      (input.smts ? Num(*input.smts, 1) : "-") +
                                      ", " + Num(input.maop, 2));
    Row("Obszary", RegionsText(dig.regions));
    MethodsTable(*dig.entry.methods);
    const MethodSet& set = *dig.entry.methods;
    std::string governing =
        dig.entry.part_a_governs ? std::string(kPartAName)
        : set.governing          ? MethodTitle(*set.governing)
                                 : "żadna metoda";
    const std::string basis(AssessmentBasisName(plan_.settings.basis));
    governing += dig.entry.basis_applied
                     ? " (podstawa oceny: " + basis + ")"
                     : " (podstawa oceny " + basis +
                           " nie ma zastosowania: najniższe Ps)";
    Row("Metoda rozstrzygająca", governing);
    const PlanLife& life = *dig.entry.life;
    Row("Tempo wzrostu [mm/rok]", Num(life.rate_mm_per_year, 3));
    Row("Pozostała trwałość [lata]", LifeText(life.life));
    Row("Naprawa do", life.repair_date ? life.repair_date->ToString() : "-");
    if (PartAFlaggedItem(plan_, plan_.part_a, *dig.item)) {
      Row("Uwaga", std::string(kPartAErfFlag));
    }
  }

  // A label and its value, the value wrapped to as many lines as it needs.
  void Row(const std::string& label, const std::string& value) {
    const Face face{kLabelSize, false};
    const std::vector<std::string> lines = Wrap(pdf_, value, kValueWidth, face);
    for (std::size_t k = 0; k < lines.size(); ++k) {
      const double y = NextLine(kRowStep);
      if (k == 0) {
        Add(kMargin, y, {kLabelSize, true},
            pdf_.Fit(label, kValueX - kMargin - 6, {kLabelSize, true}));
      }
      Add(kValueX, y, face, lines[k]);
    }
  }

  void MethodsTable(const MethodSet& set) {
    const Face head{8, true};
    const Face face{8, false};
    // Right edges of the numbers; a note after the last.
    const double cols[] = {kMargin + 122, kMargin + 162, kMargin + 192,
                           kMargin + 245, kMargin + 295};
    const double note_x = kMargin + 301;
    y_ += 4;
    KeepTogether(4, 10.5);
    double y = NextLine(11);
    Add(kMargin, y, head, "Metoda");
    const char* heads[] = {"Pf [MPa]", "Ps [MPa]", "ERF", "dop. L [mm]",
                           "dop. d [mm]"};
    for (int c = 0; c < 5; ++c) Add(cols[c], y, head, heads[c], true);
    for (const Method method : kMethods) {
      const MethodResult& r = set[method];
      y = NextLine(10);
      Add(kMargin, y, face, MethodTitle(method));
      Add(cols[0], y, face, Opt(r.failure_pressure, 3), true);
      Add(cols[1], y, face, Opt(r.safe_pressure, 3), true);
      Add(cols[2], y, face, Opt(r.erf, 3), true);
      Add(cols[3], y, face,
          r.allowable_length_unlimited ? "bez ogr."
                                       : Opt(r.allowable_length, 1),
          true);
      Add(cols[4], y, face, Opt(r.allowable_depth, 2), true);
      if (!r.applicable && !r.note.empty()) {
        Add(note_x, y, {7, false},
            pdf_.Fit(r.note, kValueX + kValueWidth - note_x, {7, false}));
      }
    }
    y_ += 4;
  }

  // Every member with its report row, in as many columns (up to three) as
  // the page's width holds, read down each column; the rest on
  // continuation pages, each under the table's heading again.
  void Members(const std::vector<int>& slots) {
    const MemberTable table = MeasureMembers(slots);
    // Under the joint's drawing on the first page.
    if (layout_.pages.size() == 1) {
      y_ = std::max(y_, layout_.drawing_top + kDrawingHeight + 6);
    }
    y_ += 2;
    KeepTogether(3, kMemberStep);
    Add(kMargin, NextLine(kMemberStep + 1), {kMemberSize, true},
        "Wady klastra (" + std::to_string(slots.size()) +
            ") z wierszami raportu: odległość (odometr) [m], położenie "
            "godzinowe, długość × szerokość i głębokość [mm], powierzchnia");
    for (std::size_t next = 0; next < table.cells.size();) {
      if (next > 0) ContinuationPage();
      next += PlaceMembers(table, next);
    }
  }

  // The member table's texts and where their fields stand in a cell.
  struct MemberTable {
    std::vector<std::array<std::string, kMemberFields>> cells;
    // From the cell's left edge: where a text starts, or where a number
    // ends.
    std::array<double, kMemberFields> field_x{};
    double cell_width = 0;
    int columns = 1;  // as many cells side by side as the width holds
  };

  MemberTable MeasureMembers(const std::vector<int>& slots) {
    const Face face{kMemberSize, false};
    MemberTable table;
    std::array<double, kMemberFields> widths{};
    for (int c = 0; c < kMemberFields; ++c) {
      widths[c] = pdf_.Width(kMemberColumns[c].heading, {kMemberSize, true});
    }
    table.cells.reserve(slots.size());
    for (const int slot : slots) {
      table.cells.push_back(MemberCells(job_.Defects[slot]));
      for (int c = 0; c < kMemberFields; ++c) {
        widths[c] =
            std::max(widths[c], pdf_.Width(table.cells.back()[c], face));
      }
    }
    for (int c = 0; c < kMemberFields; ++c) {
      if (c > 0) table.cell_width += kCellGap;
      table.field_x[c] =
          table.cell_width + (kMemberColumns[c].right ? widths[c] : 0);
      table.cell_width += widths[c];
    }
    table.columns =
        std::clamp(static_cast<int>((kTextWidth + kColumnGap) /
                                    (table.cell_width + kColumnGap)),
                   1, kMaxMemberColumns);
    return table;
  }

  // Places the members from `first` on, under the columns' headings, on as
  // many rows as this page holds, read down each column; returns how many.
  std::size_t PlaceMembers(const MemberTable& table, std::size_t first) {
    KeepTogether(2, kMemberStep);
    const double header_y = NextLine(kMemberStep + 1);
    const auto rows_here =
        static_cast<std::size_t>(std::floor((Bottom() - y_) / kMemberStep) + 1);
    const auto columns = static_cast<std::size_t>(table.columns);
    const std::size_t here =
        std::min(table.cells.size() - first, rows_here * columns);
    const std::size_t rows = (here + columns - 1) / columns;
    for (std::size_t k = 0; k < here; ++k) {
      const double x = kMargin + static_cast<double>(k / rows) *
                                     (table.cell_width + kColumnGap);
      if (k % rows == 0) {
        MemberRow(table, x, header_y, {kMemberSize, true}, nullptr);
        layout_.pages.back().rules.push_back(
            {x, x + table.cell_width, header_y + 3});
      }
      MemberRow(table, x, y_ + static_cast<double>(k % rows) * kMemberStep,
                {kMemberSize, false}, &table.cells[first + k]);
    }
    y_ += static_cast<double>(rows) * kMemberStep;
    return here;
  }

  // One member's cell at x, or the headings without one.
  void MemberRow(const MemberTable& table, double x, double y, Face face,
                 const std::array<std::string, kMemberFields>* cells) {
    for (int c = 0; c < kMemberFields; ++c) {
      Add(x + table.field_x[c], y, face,
          cells != nullptr ? (*cells)[c] : kMemberColumns[c].heading,
          kMemberColumns[c].right);
    }
  }

  std::array<std::string, kMemberFields> MemberCells(const TDefect& d) const {
    return {std::to_string(d.Nr),
            d.SourceRow > 0 ? std::to_string(d.SourceRow) : "-",
            Num(d.Position, 3),
            ClockText(d.Clock),
            Num(d.Length, 1) + " × " + Num(d.Width, 1),
            Num(d.Depth, 2),
            Surface(d)};
  }

  // The baseline of the next line of `step`, on a continuation page when
  // this one is full.
  double NextLine(double step) {
    if (y_ > Bottom()) ContinuationPage();
    const double y = y_;
    y_ += step;
    return y;
  }

  // Opens a continuation page unless `lines` lines of `step` fit here.
  void KeepTogether(int lines, double step) {
    if (y_ + (lines - 1) * step > Bottom()) ContinuationPage();
  }

  double Bottom() const {
    return layout_.pages.size() == 1 ? kFirstPageBottom : kPageBottom;
  }

  void ContinuationPage() {
    layout_.pages.emplace_back();
    Add(kMargin, kTitleY, {kTitleSize, true}, name_ + " (ciąg dalszy)");
    y_ = kTitleY + kBelowTitle;
  }

  void Add(double x, double y, Face face, std::string text,
           bool right = false) {
    layout_.pages.back().texts.push_back({x, y, face, right, std::move(text)});
  }

  // A life of 0 is a repair due at once, as the window shows it.
  static std::string LifeText(const RemainingLife& life) {
    if (!life.computed) return "-";
    if (!life.years) return "bez ograniczeń";
    if (*life.years == 0) return "0 (natychmiast)";
    return Num(*life.years, 2);
  }
  static std::string Percent(const TDefect& d) {
    return d.Wall > 0 ? Num(100.0 * d.Depth / d.Wall, 1) : "-";
  }
  std::string MarkerText(const std::optional<MarkerDistance>& marker) const {
    if (!marker) return "-";
    return Num(marker->distance_m, 3) + " m: " +
           PlainVendorText(
               job_.Markers[static_cast<std::size_t>(marker->marker)]
                   .Description,
               kMaxTextBytes);
  }
  std::string RegionsText(const std::vector<int>& regions) const {
    if (regions.empty()) return "brak";
    std::string text;
    for (const int r : regions) {
      const TRegion& region = job_.Regions[static_cast<std::size_t>(r)];
      if (!text.empty()) text += "; ";
      text += std::string(RegionKindName(region.Kind)) + " " +
              Num(region.Start, 3) + "–" + Num(region.End, 3) + " m";
    }
    return text;
  }

  const Job& job_;
  const JobPlan& plan_;
  Pdf& pdf_;
  std::string name_;  // "Wykop 3 z 189"
  SheetLayout layout_;
  double y_ = 0;  // the next line's baseline
};

// The drawing step: the list, then each excavation's laid-out pages with
// the heading every page carries, the joint and the crew's fields.
class SheetsWriter {
 public:
  SheetsWriter(const Job& job, const JobPlan& plan,
               const DigSheetOptions& options, Pdf& pdf)
      : job_(job), plan_(plan), options_(options), pdf_(pdf) {}

  // `first_pages[k]`: the page on which excavation k's sheet starts.
  void List(const std::vector<Excavation>& digs,
            const std::vector<int>& first_pages) {
    const int pages = DigListPages(digs.size());
    for (int page = 0; page < pages; ++page) {
      Heading(page == 0);
      pdf_.Text(kMargin, kListTitleY,
                "Wykaz wykopów (" + std::to_string(digs.size()) + "), strona " +
                    std::to_string(page + 1) + " z " + std::to_string(pages),
                {10, true});
      if (digs.empty()) {
        pdf_.Text(kMargin, kListFirstRow,
                  "Żaden wpis planu nie spełnia kryteriów: brak wykopów.",
                  {10, false});
        pdf_.EndPage();
        continue;
      }
      ListHeader(kListFirstRow - 12);
      const std::size_t first =
          static_cast<std::size_t>(page) * kRowsPerListPage;
      const std::size_t last = std::min(
          digs.size(), first + static_cast<std::size_t>(kRowsPerListPage));
      for (std::size_t k = first; k < last; ++k) {
        ListRow(kListFirstRow + static_cast<double>(k - first) * kListRowStep,
                k + 1, digs[k], first_pages[k]);
      }
      pdf_.EndPage();
    }
  }

  void Sheet(const Excavation& dig, const SheetLayout& layout) {
    for (std::size_t page = 0; page < layout.pages.size(); ++page) {
      Heading(false);
      for (const Placed& text : layout.pages[page].texts) {
        if (text.right) {
          pdf_.TextRight(text.x, text.y, text.text, text.face);
        } else {
          pdf_.Text(text.x, text.y, text.text, text.face);
        }
      }
      for (const Rule& rule : layout.pages[page].rules) {
        pdf_.Line(rule.x0, rule.y, rule.x1, rule.y);
      }
      if (page == 0) {
        Drawing(dig, layout.drawing_top);
        CrewFields();
      }
      pdf_.EndPage();
    }
  }

 private:
  void Heading(bool first) {
    const double width = kTextWidth;
    pdf_.Colour(0, 0, 0);
    pdf_.Text(kMargin, kHeadingY[0],
              "Karty wykopów: " + FileName(job_.DataFileName), {13, true},
              width);
    std::string line = Utf8(job_.TitleLine1);
    const std::string second = Utf8(job_.TitleLine2);
    if (!second.empty()) line += (line.empty() ? "" : "; ") + second;
    pdf_.Text(kMargin, kHeadingY[1], PlainVendorText(line, kMaxTextBytes),
              {9, false}, width);
    std::string data = "Data inspekcji: " +
                       (plan_.settings.date ? plan_.settings.date->ToString()
                                            : std::string("nie podano")) +
                       "; podstawa oceny: " +
                       std::string(AssessmentBasisName(plan_.settings.basis)) +
                       "; kryteria: ERF ≥ " + Num(options_.min_erf, 2) +
                       " lub pozostała trwałość ≤ " +
                       Num(options_.max_years, 1) + " lat";
    pdf_.Text(kMargin, kHeadingY[2], data, {9, false}, width);
    if (first && !plan_.settings.assumed.empty()) {
      std::string assumed = "Przyjęto, bo raport nie podaje: ";
      for (std::size_t i = 0; i < plan_.settings.assumed.size(); ++i) {
        if (i > 0) assumed += ", ";
        assumed += plan_.settings.assumed[i] == "smys_mpa"
                       ? "SMYS " + Num(job_.Smys, 1) + " MPa"
                       : std::string("MAOP równe ciśnieniu projektowemu");
      }
      pdf_.Text(kMargin + 380, kListTitleY, assumed, {9, true},
                kPageWidth - kMargin - (kMargin + 380));
    }
  }

  // Column edges of the list: x of a left-aligned text, or the right edge
  // of a number.
  static constexpr double kLp = 52, kNr = 58, kJoint = 172, kWeld = 284,
                          kMarker = 292, kMarkerDistance = 548, kDepth = 590,
                          kErf = 620, kMethod = 628, kDate = 716,
                          kPage = kPageWidth - kMargin;
  static constexpr double kListSize = 8;
  static constexpr double kListGap = 6;

  void ListHeader(double y) {
    const Face head{kListSize, true};
    pdf_.TextRight(kLp, y, "Lp.", head);
    pdf_.Text(kNr, y, "Nr (klaster)", head);
    pdf_.Text(kJoint, y, "Nr rury", head);
    pdf_.TextRight(kWeld, y, "Od spoiny [m]", head);
    pdf_.Text(kMarker, y, "Najbliższy znacznik", head);
    pdf_.TextRight(kMarkerDistance, y, "Odl. [m]", head);
    pdf_.TextRight(kDepth, y, "Głęb. [%]", head);
    pdf_.TextRight(kErf, y, "ERF", head);
    pdf_.Text(kMethod, y, "Metoda", head);
    pdf_.Text(kDate, y, "Naprawa do", head);
    pdf_.TextRight(kPage, y, "Strona", head);
    pdf_.Line(kMargin, y + 3, kPageWidth - kMargin, y + 3);
  }

  // A left-aligned text keeps clear of the number right of it: its room
  // ends where that number, as wide as it is drawn, begins.
  void ListRow(double y, std::size_t number, const Excavation& dig,
               int first_page) {
    const Face face{kListSize, false};
    const TDefect& lead = job_.Defects[dig.entry.lead_slot];
    const DefectLocation& at =
        plan_.defects[static_cast<std::size_t>(dig.entry.lead_slot - 1)]
            .location;
    std::vector<int> numbers;
    for (const int slot : dig.entry.defect_slots) {
      numbers.push_back(job_.Defects[slot].Nr);
    }
    pdf_.TextRight(kLp, y, std::to_string(number), face);
    pdf_.Text(kNr, y,
              dig.item->is_cluster ? "(" + NumberRanges(numbers) + ")"
                                   : NumberRanges(numbers),
              face, kJoint - kNr - kListGap);
    const std::string weld = Opt(at.to_upstream_weld_m, 3);
    const double weld_width = pdf_.Width(weld, face);
    pdf_.Text(kJoint, y, Utf8(lead.Joint), face,
              kWeld - weld_width - kListGap - kJoint);
    pdf_.TextRight(kWeld, y, weld, face);
    const std::optional<MarkerDistance> nearest = Nearest(at);
    if (nearest) {
      const std::string distance =
          Num(nearest->distance_m, 3) +
          (at.marker_upstream && nearest->marker == at.marker_upstream->marker
               ? " ↑"
               : " ↓");
      const double distance_width = pdf_.Width(distance, face);
      pdf_.Text(kMarker, y,
                PlainVendorText(
                    job_.Markers[static_cast<std::size_t>(nearest->marker)]
                        .Description,
                    kMaxTextBytes),
                face, kMarkerDistance - distance_width - kListGap - kMarker);
      pdf_.TextRight(kMarkerDistance, y, distance, face);
    }
    pdf_.TextRight(kDepth, y, DepthPercent(dig), face);
    pdf_.TextRight(kErf, y, Opt(EntryErf(dig.entry), 3), face);
    const MethodSet& set = *dig.entry.methods;
    pdf_.Text(kMethod, y,
              dig.entry.part_a_governs            ? std::string(kPartAName)
              : set.governing                     ? MethodTitle(*set.governing)
              : dig.entry.life->life.years == 0.0 ? "żadna"
                                                  : "-",
              face, kDate - kMethod - 4);
    const std::string page = std::to_string(first_page);
    pdf_.Text(kDate, y,
              dig.entry.life->repair_date
                  ? dig.entry.life->repair_date->ToString()
                  : "-",
              face, kPage - pdf_.Width(page, face) - kListGap - kDate);
    pdf_.TextRight(kPage, y, page, face);
  }

  // The joint unrolled: distance from the upstream weld across, the clock
  // around (12:00 at the top and the bottom edge). `heading_y` is the
  // baseline of its heading; the texts under it end kDrawingHeight below.
  void Drawing(const Excavation& dig, double heading_y) {
    const double left = kDrawingLeft, right = kDrawingRight;
    const double top = heading_y + 24, bottom = top + 220;
    const DefectLocation& at =
        plan_.defects[static_cast<std::size_t>(dig.entry.lead_slot - 1)]
            .location;
    const TDefect& lead = job_.Defects[dig.entry.lead_slot];
    double first_end = lead.Position;
    double last_end = lead.Position;
    for (const int slot : dig.entry.defect_slots) {
      const TDefect& d = job_.Defects[slot];
      first_end = std::min(first_end, d.Position);
      last_end = std::max(last_end, d.Position + d.Length / 1000.0);
    }
    const bool up_weld = at.upstream_weld_m.has_value();
    const bool down_weld = at.to_downstream_weld_m.has_value();
    const double start = up_weld ? *at.upstream_weld_m : first_end - 1.0;
    double end =
        down_weld ? lead.Position + *at.to_downstream_weld_m : last_end + 1.0;
    if (!(end > start)) end = start + 1.0;
    const double scale = (right - left) / (end - start);
    pdf_.Text(left, heading_y, "Rura rozwinięta (widok z zewnątrz)", {9, true});
    pdf_.Colour(0.5, 0.5, 0.5);
    for (int h = 3; h <= 9; h += 3) {
      const double y = top + (bottom - top) * h / 12.0;
      pdf_.Dashed(true);
      pdf_.Line(left, y, right, y, 0.3);
      pdf_.Dashed(false);
    }
    pdf_.Colour(0, 0, 0);
    pdf_.Box(left, top, right - left, bottom - top, false);
    for (int h = 0; h <= 12; h += 3) {
      pdf_.TextRight(left - 3, top + (bottom - top) * h / 12.0 + 3,
                     std::to_string(h == 0 ? 12 : h) + ":00", {7, false});
    }
    // The welds.
    pdf_.Line(left, top - 6, left, bottom + 6, up_weld ? 2.0 : 0.6);
    pdf_.Line(right, top - 6, right, bottom + 6, down_weld ? 2.0 : 0.6);
    pdf_.Text(left, top - 9,
              up_weld ? "spoina w górę " + Num(*at.upstream_weld_m, 3) + " m"
                      : "brak spoiny w górę",
              {7, false});
    pdf_.TextRight(
        right, top - 9,
        down_weld ? "spoina w dół " + Num(end, 3) + " m" : "brak spoiny w dół",
        {7, false});
    // The anomalies, to scale (a box too small to see is drawn 1.5 pt).
    pdf_.Colour(0.8, 0.1, 0.1);
    const double circumference = kPi * job_.Diameter;
    for (const int slot : dig.entry.defect_slots) {
      const TDefect& d = job_.Defects[slot];
      const double x0 = left + (d.Position - start) * scale;
      const double w = std::max(1.5, d.Length / 1000.0 * scale);
      const double arc_hours =
          circumference > 0 ? d.Width / circumference * 12.0 : 0.0;
      const double h = std::max(1.5, arc_hours / 12.0 * (bottom - top));
      const double yc = top + (bottom - top) * std::fmod(d.Clock, 12.0) / 12.0;
      pdf_.Box(x0, yc - h / 2, w, h, true);
    }
    pdf_.Colour(0, 0, 0);
    pdf_.Line(left, bottom + 18, right, bottom + 18);
    pdf_.Line(right - 6, bottom + 15, right, bottom + 18);
    pdf_.Line(right - 6, bottom + 21, right, bottom + 18);
    pdf_.Text(left, bottom + 30, "kierunek wzrostu odległości →", {8, false});
    const std::optional<MarkerDistance> nearest = Nearest(at);
    if (nearest) {
      const bool upstream =
          at.marker_upstream && nearest->marker == at.marker_upstream->marker;
      pdf_.Text(left, bottom + 44,
                std::string(upstream ? "← najbliższy znacznik w górę, "
                                     : "najbliższy znacznik w dół →, ") +
                    Num(nearest->distance_m, 3) + " m od początku wady",
                {8, false}, right - left);
      pdf_.Text(left, bottom + 56,
                PlainVendorText(
                    job_.Markers[static_cast<std::size_t>(nearest->marker)]
                        .Description,
                    kMaxTextBytes),
                {8, false}, right - left);
    }
  }

  void CrewFields() {
    const double y = kCrewY;
    pdf_.Text(kMargin, y, "Pomiary ekipy:", {9, true});
    const char* fields[] = {"zmierzona głębokość [mm]", "długość [mm]",
                            "szerokość [mm]"};
    double x = kMargin + 90;
    for (const char* field : fields) {
      pdf_.Text(x, y, field, {8, false});
      pdf_.Line(x, y + 14, x + 150, y + 14);
      x += 200;
    }
    pdf_.Text(kMargin, y + 30, "Uwagi:", {9, true});
    pdf_.Box(kMargin + 90, y + 20, kTextWidth - 90, 36, false);
  }

  std::string DepthPercent(const Excavation& dig) const {
    if (!dig.item->is_cluster) {
      const TDefect& d = job_.Defects[dig.entry.lead_slot];
      return d.Wall > 0 ? Num(100.0 * d.Depth / d.Wall, 1) : "-";
    }
    const ClusterShape& shape =
        plan_.clusters[static_cast<std::size_t>(dig.item->index)].shape;
    return shape.wall_mm > 0 ? Num(100.0 * shape.depth_mm / shape.wall_mm, 1)
                             : "-";
  }

  const Job& job_;
  const JobPlan& plan_;
  const DigSheetOptions& options_;
  Pdf& pdf_;
};

}  // namespace

std::string NumberRanges(std::vector<int> numbers) {
  std::sort(numbers.begin(), numbers.end());
  numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
  std::string text;
  for (std::size_t k = 0; k < numbers.size();) {
    std::size_t last = k;
    while (last + 1 < numbers.size() &&
           numbers[last + 1] == numbers[last] + 1) {
      ++last;
    }
    if (!text.empty()) text += ", ";
    text += std::to_string(numbers[k]);
    if (last > k) text += "–" + std::to_string(numbers[last]);
    k = last + 1;
  }
  return text;
}

std::vector<std::size_t> DigSheetEntries(const JobPlan& plan,
                                         const DigSheetOptions& options) {
  std::vector<std::size_t> entries;
  for (std::size_t k = 0; k < plan.repair_order.size(); ++k) {
    const RepairItem& item = plan.repair_order[k];
    const MethodSet& set =
        item.is_cluster
            ? plan.clusters[static_cast<std::size_t>(item.index)].methods
            : plan.sets[static_cast<std::size_t>(item.index - 1)];
    const PlanLife& life =
        item.is_cluster
            ? plan.clusters[static_cast<std::size_t>(item.index)].life
            : plan.defects[static_cast<std::size_t>(item.index - 1)].life;
    // Where DNV-RP-F101 Part A governs (its basis), its own ERF.
    const std::size_t i = static_cast<std::size_t>(
        item.is_cluster ? item.index : item.index - 1);
    const bool part_a = item.is_cluster ? plan.clusters[i].part_a_governs
                                        : plan.defects[i].part_a_governs;
    const std::optional<double> erf =
        !part_a             ? GoverningErf(set)
        : item.is_cluster   ? plan.part_a.clusters[i].part_a.result.erf
                            : plan.part_a.defects[i].result.erf;
    const bool by_erf = erf && *erf >= options.min_erf;
    const bool by_life =
        life.life.years && *life.life.years <= options.max_years;
    if (by_erf || by_life) entries.push_back(k);
  }
  return entries;
}

std::string DigSheetsPath(const std::string& data_file) {
  const auto slash = data_file.find_last_of('/');
  const auto dot = data_file.find_last_of('.');
  const bool has_extension = dot != std::string::npos &&
                             (slash == std::string::npos || dot > slash + 1);
  const std::string stem = has_extension ? data_file.substr(0, dot) : data_file;
  return stem + "-wykopy.pdf";
}

int DigListPages(std::size_t entries) {
  if (entries == 0) return 1;
  return static_cast<int>((entries + kRowsPerListPage - 1) / kRowsPerListPage);
}

std::vector<std::size_t> WriteDigSheets(const Job& job, const JobPlan& plan,
                                        const DigSheetOptions& options) {
  const std::string path = DigSheetsPath(job.DataFileName);
  const std::vector<std::size_t> entries = DigSheetEntries(plan, options);
  std::vector<Excavation> digs;
  digs.reserve(entries.size());
  for (const std::size_t k : entries) {
    Excavation dig;
    dig.item = &plan.repair_order[k];
    dig.entry = EntryOf(job, plan, *dig.item);
    for (const int slot : dig.entry.defect_slots) {
      for (const int r :
           plan.defects[static_cast<std::size_t>(slot - 1)].regions) {
        if (std::find(dig.regions.begin(), dig.regions.end(), r) ==
            dig.regions.end()) {
          dig.regions.push_back(r);
        }
      }
    }
    std::stable_partition(dig.regions.begin(), dig.regions.end(),
                          [&job](int r) {
                            return IsStructuralRegion(
                                job.Regions[static_cast<std::size_t>(r)].Kind);
                          });
    digs.push_back(std::move(dig));
  }
  TemporaryFile temporary(path, kWhat);
  {
    Pdf pdf(path, temporary.path());
    SheetComposer composer(job, plan, pdf);
    // The list comes first and names each sheet's first page: the sheets
    // are laid out once to count their pages, and again as they are drawn,
    // so no more than one sheet's layout is held at a time.
    std::vector<int> first_pages(digs.size());
    int page = DigListPages(digs.size()) + 1;
    for (std::size_t k = 0; k < digs.size(); ++k) {
      first_pages[k] = page;
      page += static_cast<int>(
          composer.Lay(k + 1, digs.size(), digs[k]).pages.size());
    }
    SheetsWriter writer(job, plan, options, pdf);
    writer.List(digs, first_pages);
    for (std::size_t k = 0; k < digs.size(); ++k) {
      writer.Sheet(digs[k], composer.Lay(k + 1, digs.size(), digs[k]));
    }
    pdf.Finish();
  }
  temporary.RenameTo(path);
  return entries;
}

}  // namespace tubalis
