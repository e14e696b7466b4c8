#include "planning/dig_sheets.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "common/codepage.h"
#include "common/error.h"
#include "common/number_forms.h"
#include "common/temporary_file.h"
#include "common/vendor_text.h"
#include "methods/defect_input.h"
#include "planning/cairo_library.h"

namespace tubalis {
namespace {

// A4 landscape, in points.
constexpr double kPageWidth = 841.89;
constexpr double kPageHeight = 595.28;
constexpr double kMargin = 30;
constexpr char kFont[] = "Liberation Sans";
constexpr int kRowsPerListPage = 36;
constexpr double kListFirstRow = 104;
constexpr double kListRowStep = 12.5;
constexpr std::size_t kMaxTextBytes = 400;
constexpr double kPi = 3.14159265358979323846;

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

// Hours as h:mm, the way reports write a clock position.
std::string ClockText(double hours) {
  long minutes = std::lround(hours * 60.0);
  minutes = ((minutes % 720) + 720) % 720;
  const long h = minutes / 60;
  const long m = minutes % 60;
  return std::to_string(h == 0 ? 12 : h) + ":" + (m < 10 ? "0" : "") +
         std::to_string(m);
}

// The drawing surface: one PDF, its pages, text and lines.
class Pdf {
 public:
  Pdf(const std::string& final_path, const std::string& path)
      : f_(Library(final_path)), final_path_(final_path) {
    surface_ = f_.cairo_pdf_surface_create(path.c_str(), kPageWidth, kPageHeight);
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
    if (cr_ != nullptr) f_.cairo_destroy(cr_);
    if (surface_ != nullptr) f_.cairo_surface_destroy(surface_);
  }

  void EndPage() {
    f_.cairo_show_page(cr_);
    Check(f_.cairo_status(cr_));
  }

  void Finish() {
    f_.cairo_destroy(cr_);
    cr_ = nullptr;
    f_.cairo_surface_finish(surface_);
    Check(f_.cairo_surface_status(surface_));
  }

  // Text from (x, y) on its baseline, cut with "…" to `width` when given.
  void Text(double x, double y, const std::string& utf8, double size,
            bool bold = false, double width = 0) {
    Font(size, bold);
    const std::string shown = width > 0 ? Fit(utf8, width) : utf8;
    f_.cairo_move_to(cr_, x, y);
    f_.cairo_show_text(cr_, shown.c_str());
  }

  // Text ending at x: numbers stand right-aligned in their columns.
  void TextRight(double x, double y, const std::string& utf8, double size,
                 bool bold = false) {
    Font(size, bold);
    f_.cairo_move_to(cr_, x - Advance(utf8), y);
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

  void Font(double size, bool bold) {
    f_.cairo_select_font_face(
        cr_, kFont, CAIRO_FONT_SLANT_NORMAL,
        bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    f_.cairo_set_font_size(cr_, size);
  }

  double Advance(const std::string& utf8) {
    cairo_text_extents_t extents;
    f_.cairo_text_extents(cr_, utf8.c_str(), &extents);
    return extents.x_advance;
  }

  // The longest start of `utf8`, cut at a character, that fits `width`
  // with the mark of the cut.
  std::string Fit(const std::string& utf8, double width) {
    if (Advance(utf8) <= width) return utf8;
    std::string cut = utf8;
    while (!cut.empty()) {
      std::size_t end = cut.size() - 1;
      while (end > 0 && (static_cast<unsigned char>(cut[end]) & 0xC0) == 0x80)
        --end;
      cut.resize(end);
      if (Advance(cut + "…") <= width) return cut + "…";
    }
    return "…";
  }

  const CairoFunctions& f_;
  std::string final_path_;
  cairo_surface_t* surface_ = nullptr;
  cairo_t* cr_ = nullptr;
};

// What the sheets say of one excavation.
struct Excavation {
  const RepairItem* item = nullptr;
  PlanEntry entry;
  std::vector<int> regions;  // of every member, structural first
};

class SheetsWriter {
 public:
  SheetsWriter(const Job& job, const JobPlan& plan,
               const DigSheetOptions& options, Pdf& pdf)
      : job_(job), plan_(plan), options_(options), pdf_(pdf) {}

  void List(const std::vector<Excavation>& digs) {
    const int pages = DigListPages(digs.size());
    for (int page = 0; page < pages; ++page) {
      Heading(page == 0);
      pdf_.Text(kMargin, 80,
                "Wykaz wykopów (" + std::to_string(digs.size()) + "), strona " +
                    std::to_string(page + 1) + " z " + std::to_string(pages),
                10, true);
      if (digs.empty()) {
        pdf_.Text(kMargin, kListFirstRow,
                  "Żaden wpis planu nie spełnia kryteriów: brak wykopów.", 10);
        pdf_.EndPage();
        continue;
      }
      ListHeader(kListFirstRow - 12);
      const std::size_t first = static_cast<std::size_t>(page) * kRowsPerListPage;
      const std::size_t last =
          std::min(digs.size(), first + static_cast<std::size_t>(kRowsPerListPage));
      for (std::size_t k = first; k < last; ++k) {
        ListRow(kListFirstRow + static_cast<double>(k - first) * kListRowStep,
                k + 1, digs[k]);
      }
      pdf_.EndPage();
    }
  }

  void Sheet(std::size_t number, std::size_t count, const Excavation& dig) {
    Heading(false);
    const std::vector<int>& slots = dig.entry.defect_slots;
    std::string title = "Wykop " + std::to_string(number) + " z " +
                        std::to_string(count) + ": ";
    title += dig.item->is_cluster ? "klaster wad nr " + Numbers(slots)
                                  : "wada nr " + Numbers(slots);
    pdf_.Text(kMargin, 80, title, 12, true);
    const TDefect& lead = job_.Defects[dig.entry.lead_slot];
    const DefectPlan& lead_plan =
        plan_.defects[static_cast<std::size_t>(dig.entry.lead_slot - 1)];
    const DefectLocation& at = lead_plan.location;
    double y = 100;
    const auto row = [&](const std::string& label, const std::string& value) {
      pdf_.Text(kMargin, y, label, 8.5, true);
      pdf_.Text(kMargin + 150, y, value, 8.5, false, 270);
      y += 12;
    };
    std::string rows;
    for (const int slot : slots) {
      if (!rows.empty()) rows += ", ";
      rows += job_.Defects[slot].SourceRow > 0
                  ? std::to_string(job_.Defects[slot].SourceRow)
                  : "-";
    }
    row("Wiersz raportu", rows);
    row("Nr rury", Utf8(lead.Joint).empty() ? "-" : Utf8(lead.Joint));
    row("Odległość (odometr) [m]", Num(lead.Position, 3));
    row("Od spoiny w górę [m]", Opt(at.to_upstream_weld_m, 3));
    row("Do spoiny w dół [m]", Opt(at.to_downstream_weld_m, 3));
    row("Znacznik w górę", MarkerText(at.marker_upstream));
    row("Znacznik w dół", MarkerText(at.marker_downstream));
    row("Położenie godzinowe", ClockText(lead.Clock) +
                                   " (godziny tarczy zegara, jak w raporcie)");
    row("Powierzchnia", Surface(lead));
    if (!dig.item->is_cluster) {
      row("Długość, szerokość [mm]",
          Num(lead.Length, 1) + ", " + Num(lead.Width, 1));
      row("Głębokość", Num(lead.Depth, 2) + " mm, " + Percent(lead) +
                           " % ścianki");
    } else {
      const ClusterPlan& cluster =
          plan_.clusters[static_cast<std::size_t>(dig.item->index)];
      row("Klaster: długość, głębokość",
          Num(cluster.shape.length_mm, 1) + " mm, " +
              Num(cluster.shape.depth_mm, 2) + " mm");
    }
    const MethodInput input = MethodInputFor(job_, lead, plan_.settings.user_smts);
    row("Ścianka, średnica [mm]",
        Num(dig.item->is_cluster
                ? plan_.clusters[static_cast<std::size_t>(dig.item->index)]
                      .shape.wall_mm
                : lead.Wall,
            2) +
            ", " + Num(job_.Diameter, 1));
    row("SMYS, SMTS, MAOP [MPa]",
        Num(input.smys, 1) + ", " + (input.smts ? Num(*input.smts, 1) : "-") +
            ", " + Num(input.maop, 2));
    row("Obszary", RegionsText(dig.regions));
    y += 4;
    MethodsTable(y, *dig.entry.methods);
    y += 4;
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
    row("Metoda rozstrzygająca", governing);
    const PlanLife& life = *dig.entry.life;
    row("Tempo wzrostu [mm/rok]", Num(life.rate_mm_per_year, 3));
    row("Pozostała trwałość [lata]", LifeText(life.life));
    row("Naprawa do", life.repair_date ? life.repair_date->ToString() : "-");
    if (PartAFlaggedItem(plan_, plan_.part_a, *dig.item)) {
      row("Uwaga", std::string(kPartAErfFlag));
    }
    if (dig.item->is_cluster) Members(y, slots);
    Drawing(dig);
    CrewFields();
    pdf_.EndPage();
  }

 private:
  void Heading(bool first) {
    pdf_.Colour(0, 0, 0);
    pdf_.Text(kMargin, 36, "Karty wykopów: " + FileName(job_.DataFileName), 13,
              true, kPageWidth - 2 * kMargin);
    std::string line = Utf8(job_.TitleLine1);
    const std::string second = Utf8(job_.TitleLine2);
    if (!second.empty()) line += (line.empty() ? "" : "; ") + second;
    pdf_.Text(kMargin, 50, PlainVendorText(line, kMaxTextBytes), 9, false,
              kPageWidth - 2 * kMargin);
    std::string data =
        "Data inspekcji: " +
        (plan_.settings.date ? plan_.settings.date->ToString()
                             : std::string("nie podano")) +
        "; podstawa oceny: " +
        std::string(AssessmentBasisName(plan_.settings.basis)) +
        "; kryteria: ERF ≥ " + Num(options_.min_erf, 2) +
        " lub pozostała trwałość ≤ " + Num(options_.max_years, 1) + " lat";
    pdf_.Text(kMargin, 62, data, 9, false, kPageWidth - 2 * kMargin);
    if (first && !plan_.settings.assumed.empty()) {
      std::string assumed = "Przyjęto, bo raport nie podaje: ";
      for (std::size_t i = 0; i < plan_.settings.assumed.size(); ++i) {
        if (i > 0) assumed += ", ";
        assumed += plan_.settings.assumed[i] == "smys_mpa"
                       ? "SMYS " + Num(job_.Smys, 1) + " MPa"
                       : std::string("MAOP równe ciśnieniu projektowemu");
      }
      pdf_.Text(kMargin + 380, 80, assumed, 9, true, kPageWidth - kMargin - 410);
    }
  }

  // Column edges of the list: x of a left-aligned text, or the right edge
  // of a number.
  static constexpr double kLp = 52, kNr = 60, kJoint = 190, kWeld = 300,
                          kMarker = 310, kMarkerDistance = 585, kDepth = 630,
                          kErf = 670, kMethod = 680, kDate = 768;

  void ListHeader(double y) {
    const double s = 8;
    pdf_.TextRight(kLp, y, "Lp.", s, true);
    pdf_.Text(kNr, y, "Nr (klaster)", s, true);
    pdf_.Text(kJoint, y, "Nr rury", s, true);
    pdf_.TextRight(kWeld, y, "Od spoiny [m]", s, true);
    pdf_.Text(kMarker, y, "Najbliższy znacznik", s, true);
    pdf_.TextRight(kMarkerDistance, y, "Odl. [m]", s, true);
    pdf_.TextRight(kDepth, y, "Głęb. [%]", s, true);
    pdf_.TextRight(kErf, y, "ERF", s, true);
    pdf_.Text(kMethod, y, "Metoda", s, true);
    pdf_.Text(kDate, y, "Naprawa do", s, true);
    pdf_.Line(kMargin, y + 3, kPageWidth - kMargin, y + 3);
  }

  void ListRow(double y, std::size_t number, const Excavation& dig) {
    const double s = 8;
    const TDefect& lead = job_.Defects[dig.entry.lead_slot];
    const DefectLocation& at =
        plan_.defects[static_cast<std::size_t>(dig.entry.lead_slot - 1)].location;
    const std::vector<int>& slots = dig.entry.defect_slots;
    pdf_.TextRight(kLp, y, std::to_string(number), s);
    pdf_.Text(kNr, y,
              dig.item->is_cluster ? "(" + Numbers(slots) + ")" : Numbers(slots),
              s, false, kJoint - kNr - 6);
    pdf_.Text(kJoint, y, Utf8(lead.Joint), s, false, kWeld - kJoint - 60);
    pdf_.TextRight(kWeld, y, Opt(at.to_upstream_weld_m, 3), s);
    const std::optional<MarkerDistance> nearest = Nearest(at);
    if (nearest) {
      pdf_.Text(kMarker, y, Description(*nearest), s, false,
                kMarkerDistance - kMarker - 45);
      pdf_.TextRight(kMarkerDistance, y,
                     Num(nearest->distance_m, 3) +
                         (at.marker_upstream &&
                                  nearest->marker == at.marker_upstream->marker
                              ? " ↑"
                              : " ↓"),
                     s);
    }
    pdf_.TextRight(kDepth, y, DepthPercent(dig), s);
    pdf_.TextRight(kErf, y, Opt(EntryErf(dig.entry), 3), s);
    const MethodSet& set = *dig.entry.methods;
    pdf_.Text(kMethod, y,
              dig.entry.part_a_governs            ? std::string(kPartAName)
              : set.governing                     ? MethodTitle(*set.governing)
              : dig.entry.life->life.years == 0.0 ? "żadna"
                                                  : "-",
              s, false, kDate - kMethod - 4);
    pdf_.Text(kDate, y,
              dig.entry.life->repair_date
                  ? dig.entry.life->repair_date->ToString()
                  : "-",
              s);
  }

  void MethodsTable(double& y, const MethodSet& set) {
    const double s = 8;
    const double x = kMargin;
    const double cols[] = {x + 150, x + 195, x + 240, x + 280, x + 345, x + 410};
    pdf_.Text(x, y, "Metoda", s, true);
    const char* heads[] = {"Pf [MPa]", "Ps [MPa]", "ERF", "dop. L [mm]",
                           "dop. d [mm]"};
    for (int c = 0; c < 5; ++c) pdf_.TextRight(cols[c + 1] - 2, y, heads[c], s, true);
    y += 11;
    for (const Method method : kMethods) {
      const MethodResult& r = set[method];
      pdf_.Text(x, y, MethodTitle(method), s);
      pdf_.TextRight(cols[1] - 2, y, Opt(r.failure_pressure, 3), s);
      pdf_.TextRight(cols[2] - 2, y, Opt(r.safe_pressure, 3), s);
      pdf_.TextRight(cols[3] - 2, y, Opt(r.erf, 3), s);
      pdf_.TextRight(cols[4] - 2, y,
                     r.allowable_length_unlimited ? "bez ogr."
                                                  : Opt(r.allowable_length, 1),
                     s);
      pdf_.TextRight(cols[5] - 2, y, Opt(r.allowable_depth, 2), s);
      if (!r.applicable && !r.note.empty()) {
        pdf_.Text(cols[5] + 4, y, r.note, 7, false, 60);
      }
      y += 10;
    }
  }

  void Members(double& y, const std::vector<int>& slots) {
    const double s = 7.5;
    y += 2;
    pdf_.Text(kMargin, y, "Wady klastra: nr, wiersz, odległość [m], godz., "
                          "dł. × szer. [mm], głęb. [mm]", s, true);
    y += 10;
    const double bottom = kPageHeight - 120;
    for (std::size_t k = 0; k < slots.size(); ++k) {
      if (y > bottom) {
        pdf_.Text(kMargin, y,
                  "… i " + std::to_string(slots.size() - k) + " dalszych", s);
        y += 10;
        return;
      }
      const TDefect& d = job_.Defects[slots[k]];
      pdf_.Text(kMargin, y,
                std::to_string(d.Nr) + ", " +
                    (d.SourceRow > 0 ? std::to_string(d.SourceRow) : "-") +
                    ", " + Num(d.Position, 3) + ", " + ClockText(d.Clock) +
                    ", " + Num(d.Length, 1) + " × " + Num(d.Width, 1) + ", " +
                    Num(d.Depth, 2) + " (" + Surface(d) + ")",
                s, false, 420);
      y += 9;
    }
  }

  // The joint unrolled: distance from the upstream weld across, the clock
  // around (12:00 at the top and the bottom edge).
  void Drawing(const Excavation& dig) {
    const double left = 500, right = kPageWidth - kMargin - 10;
    const double top = 110, bottom = 330;
    const DefectLocation& at =
        plan_.defects[static_cast<std::size_t>(dig.entry.lead_slot - 1)].location;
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
    double end = down_weld ? lead.Position + *at.to_downstream_weld_m
                           : last_end + 1.0;
    if (!(end > start)) end = start + 1.0;
    const double scale = (right - left) / (end - start);
    pdf_.Text(left, top - 24, "Rura rozwinięta (widok z zewnątrz)", 9, true);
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
                     std::to_string(h == 0 ? 12 : h) + ":00", 7);
    }
    // The welds.
    pdf_.Line(left, top - 6, left, bottom + 6, up_weld ? 2.0 : 0.6);
    pdf_.Line(right, top - 6, right, bottom + 6, down_weld ? 2.0 : 0.6);
    pdf_.Text(left, top - 9,
              up_weld ? "spoina w górę " + Num(*at.upstream_weld_m, 3) + " m"
                      : "brak spoiny w górę",
              7);
    pdf_.TextRight(right, top - 9,
                   down_weld ? "spoina w dół " + Num(end, 3) + " m"
                             : "brak spoiny w dół",
                   7);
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
    pdf_.Text(left, bottom + 30, "kierunek wzrostu odległości →", 8);
    const std::optional<MarkerDistance> nearest = Nearest(at);
    if (nearest) {
      const bool upstream =
          at.marker_upstream && nearest->marker == at.marker_upstream->marker;
      pdf_.Text(left, bottom + 44,
                std::string(upstream ? "← najbliższy znacznik w górę, "
                                     : "najbliższy znacznik w dół →, ") +
                    Num(nearest->distance_m, 3) + " m od początku wady",
                8, false, right - left);
      pdf_.Text(left, bottom + 56, Description(*nearest), 8, false,
                right - left);
    }
  }

  void CrewFields() {
    const double y = kPageHeight - 80;
    pdf_.Text(kMargin, y, "Pomiary ekipy:", 9, true);
    const char* fields[] = {"zmierzona głębokość [mm]", "długość [mm]",
                            "szerokość [mm]"};
    double x = kMargin + 90;
    for (const char* field : fields) {
      pdf_.Text(x, y, field, 8);
      pdf_.Line(x, y + 14, x + 150, y + 14);
      x += 200;
    }
    pdf_.Text(kMargin, y + 30, "Uwagi:", 9, true);
    pdf_.Box(kMargin + 90, y + 20, kPageWidth - 2 * kMargin - 90, 36, false);
  }

  std::string Num(double value, int digits) const {
    return Cp1250ToUtf8(FormatFixed(
        value, {.precision = 15, .digits = digits, .decimal = options_.decimal}));
  }
  // A life of 0 is a repair due at once, as the window shows it.
  std::string LifeText(const RemainingLife& life) const {
    if (!life.computed) return "-";
    if (!life.years) return "bez ograniczeń";
    if (*life.years == 0) return "0 (natychmiast)";
    return Num(*life.years, 2);
  }
  std::string Opt(const std::optional<double>& value, int digits) const {
    return value ? Num(*value, digits) : "-";
  }
  std::string Numbers(const std::vector<int>& slots) const {
    std::string text;
    for (const int slot : slots) {
      if (!text.empty()) text += ", ";
      text += std::to_string(job_.Defects[slot].Nr);
    }
    return text;
  }
  std::string Percent(const TDefect& d) const {
    return d.Wall > 0 ? Num(100.0 * d.Depth / d.Wall, 1) : "-";
  }
  std::string DepthPercent(const Excavation& dig) const {
    if (!dig.item->is_cluster) return Percent(job_.Defects[dig.entry.lead_slot]);
    const ClusterShape& shape =
        plan_.clusters[static_cast<std::size_t>(dig.item->index)].shape;
    return shape.wall_mm > 0 ? Num(100.0 * shape.depth_mm / shape.wall_mm, 1)
                             : "-";
  }
  static std::string Surface(const TDefect& d) {
    if (IsInternal(d)) return "wewnętrzna";
    if (!d.Side.empty() && d.Side.back() == 'z') return "zewnętrzna";
    return "nie podano";
  }
  std::string Description(const MarkerDistance& marker) const {
    return PlainVendorText(
        job_.Markers[static_cast<std::size_t>(marker.marker)].Description,
        kMaxTextBytes);
  }
  std::string MarkerText(const std::optional<MarkerDistance>& marker) const {
    if (!marker) return "-";
    return Num(marker->distance_m, 3) + " m: " + Description(*marker);
  }
  static std::optional<MarkerDistance> Nearest(const DefectLocation& at) {
    if (at.marker_upstream && at.marker_downstream) {
      return at.marker_upstream->distance_m <= at.marker_downstream->distance_m
                 ? at.marker_upstream
                 : at.marker_downstream;
    }
    return at.marker_upstream ? at.marker_upstream : at.marker_downstream;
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
  const DigSheetOptions& options_;
  Pdf& pdf_;
};

}  // namespace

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
    const bool by_life = life.life.years && *life.life.years <= options.max_years;
    if (by_erf || by_life) entries.push_back(k);
  }
  return entries;
}

std::string DigSheetsPath(const std::string& data_file) {
  const auto slash = data_file.find_last_of('/');
  const auto dot = data_file.find_last_of('.');
  const bool has_extension =
      dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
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
      for (const int r : plan.defects[static_cast<std::size_t>(slot - 1)].regions) {
        if (std::find(dig.regions.begin(), dig.regions.end(), r) ==
            dig.regions.end()) {
          dig.regions.push_back(r);
        }
      }
    }
    std::stable_partition(dig.regions.begin(), dig.regions.end(), [&job](int r) {
      return IsStructuralRegion(job.Regions[static_cast<std::size_t>(r)].Kind);
    });
    digs.push_back(std::move(dig));
  }
  TemporaryFile temporary(path, kWhat);
  {
    Pdf pdf(path, temporary.path());
    SheetsWriter writer(job, plan, options, pdf);
    writer.List(digs);
    for (std::size_t k = 0; k < digs.size(); ++k) {
      writer.Sheet(k + 1, digs.size(), digs[k]);
    }
    pdf.Finish();
  }
  temporary.RenameTo(path);
  return entries;
}

}  // namespace tubalis
