// A drawing surface with the meaning of the Windows GDI calls the charts are
// made of. Coordinates are integer drawing units, origin top-left, y down.
//
// State at the start: pen black, width 1, solid; brush solid white; font
// "Arial"... as set by the caller, 8 points (11 units at 96 pixels per inch).
//   - TextOut puts the text's top-left corner at (x, y) on an opaque
//     background in the brush colour; texts are Windows-1250 bytes.
//   - Ellipse and Rectangle cover the box from (x1, y1) up to, but not
//     including, row y2 and column x2; filled with the brush, outlined with
//     the pen.
//   - LineTo draws from the current point to (x, y) without the end point,
//     then makes (x, y) the current point. The gaps of a dotted pen are
//     filled with the brush colour.
#ifndef TUBALIS_CHARTS_CANVAS_H_
#define TUBALIS_CHARTS_CANVAS_H_

#include <cstdint>
#include <string>

namespace tubalis {

struct TColor {
  uint8_t r = 0, g = 0, b = 0;
  friend bool operator==(const TColor&, const TColor&) = default;
};

constexpr TColor clBlack{0, 0, 0};
constexpr TColor clWhite{255, 255, 255};
constexpr TColor clBlue{0, 0, 255};
constexpr TColor clRed{255, 0, 0};
constexpr TColor clGreen{0, 128, 0};

enum class TPenStyle { kSolid, kDot };

// Font height in drawing units for a size in points on the 96-pixels-per-inch
// reference screen: 8 pt -> 11, 7 pt -> 9.
int FontHeightForPoints(int points);

class Canvas {
 public:
  virtual ~Canvas() = default;

  virtual void SetPenWidth(int width) = 0;
  virtual void SetPenStyle(TPenStyle style) = 0;
  virtual void SetPenColor(TColor color) = 0;
  virtual void SetBrushColor(TColor color) = 0;
  virtual void SetFontName(const std::string& name) = 0;
  virtual void SetFontSize(int points) = 0;

  virtual void MoveTo(int x, int y) = 0;
  virtual void LineTo(int x, int y) = 0;
  virtual void TextOut(int x, int y, const std::string& cp1250) = 0;
  virtual void Ellipse(int x1, int y1, int x2, int y2) = 0;
  virtual void Rectangle(int x1, int y1, int x2, int y2) = 0;

  // Playing a metafile stretched into a target: drawing units are multiplied
  // by (sx, sy) on the target. A recording canvas ignores it.
  virtual void SetStretch(double sx, double sy) {
    (void)sx;
    (void)sy;
  }
};

}  // namespace tubalis

#endif  // TUBALIS_CHARTS_CANVAS_H_
