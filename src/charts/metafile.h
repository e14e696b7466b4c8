// A chart drawing of fixed size, recorded as a list of drawing primitives
// (state changes and draw operations) and saved as a placeable Windows
// Metafile that word processors can scale and edit.
//
//   Metafile metafile;
//   {
//     MetafileCanvas canvas(metafile);
//     canvas.SetFontName("Arial");
//     canvas.MoveTo(43, 3);
//     canvas.LineTo(43, 467);
//   }
//   metafile.SaveToFile("/dane/rura1.wmf");
//   metafile.PlayStretched(screen_canvas, 470, 275);  // half size
#ifndef TUBALIS_CHARTS_METAFILE_H_
#define TUBALIS_CHARTS_METAFILE_H_

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "charts/canvas.h"

namespace tubalis {

// One recorded canvas call. Which fields are used depends on `op`:
//   kPenWidth, kFontSize: x1 (width in units, size in points)
//   kPenStyle: style; kPenColor, kBrushColor: color; kFontName: text
//   kMoveTo, kLineTo: (x1, y1); kTextOut: (x1, y1) and text (Windows-1250)
//   kEllipse, kRectangle: box from (x1, y1) to (x2, y2), the latter excluded
struct Primitive {
  enum class Op {
    kPenWidth,
    kPenStyle,
    kPenColor,
    kBrushColor,
    kFontName,
    kFontSize,
    kMoveTo,
    kLineTo,
    kTextOut,
    kEllipse,
    kRectangle,
  };
  Op op = Op::kMoveTo;
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  TColor color{};
  TPenStyle style = TPenStyle::kSolid;
  std::string text;

  friend bool operator==(const Primitive&, const Primitive&) = default;
};

class Metafile {
 public:
  // The drawing is 940 x 550 units; one unit is one pixel of the
  // 96-pixels-per-inch reference screen.
  static constexpr int kWidth = 940;
  static constexpr int kHeight = 550;
  static constexpr int kUnitsPerInch = 96;

  // The state every drawing starts from, as on a fresh GDI canvas of the
  // reference screen: pen black, width 1, solid; brush solid white; black
  // text; font "Arial", 8 points.
  static constexpr int kInitialPenWidth = 1;
  static constexpr TPenStyle kInitialPenStyle = TPenStyle::kSolid;
  static constexpr TColor kInitialPenColor = clBlack;
  static constexpr TColor kInitialBrushColor = clWhite;
  static constexpr TColor kTextColor = clBlack;
  static constexpr const char* kInitialFontName = "Arial";
  static constexpr int kInitialFontPoints = 8;

  Metafile() = default;

  const std::vector<Primitive>& primitives() const { return primitives_; }
  // Room for `count` primitives in all, so that a recording of about that
  // size never moves the list: each move writes the whole list again into
  // fresh memory, and pages first written cost a fault each. Room never
  // written is never touched.
  void Reserve(std::size_t count) { primitives_.reserve(count); }
  void Append(Primitive primitive) {
    primitives_.push_back(std::move(primitive));
  }

  // Writes the drawing as a placeable Windows Metafile (16-bit records),
  // creating or overwriting `path` in one write.
  // Throws IoError "Cannot create file <path>" when the file cannot be
  // created, IoError when it cannot be written, Error when a record cannot
  // be built.
  void SaveToFile(const std::string& path) const;

  // Replays the drawing into `target`, scaled to width x height units:
  // target.SetStretch(width / 940.0, height / 550.0), then the initial
  // state above, then every primitive in order.
  void PlayStretched(Canvas& target, int width, int height) const;

 private:
  std::vector<Primitive> primitives_;
};

// A canvas that records every call into a Metafile, in order. It keeps no
// state of its own: the metafile holds the drawing once the calls are made.
class MetafileCanvas : public Canvas {
 public:
  explicit MetafileCanvas(Metafile& metafile) : metafile_(metafile) {}

  void SetPenWidth(int width) override;
  void SetPenStyle(TPenStyle style) override;
  void SetPenColor(TColor color) override;
  void SetBrushColor(TColor color) override;
  void SetFontName(const std::string& name) override;
  void SetFontSize(int points) override;

  void MoveTo(int x, int y) override;
  void LineTo(int x, int y) override;
  void TextOut(int x, int y, const std::string& cp1250) override;
  void Ellipse(int x1, int y1, int x2, int y2) override;
  void Rectangle(int x1, int y1, int x2, int y2) override;

 private:
  Metafile& metafile_;
};

// Calls the canvas operation that `primitive` records.
void Replay(const Primitive& primitive, Canvas& target);

}  // namespace tubalis

#endif  // TUBALIS_CHARTS_METAFILE_H_
