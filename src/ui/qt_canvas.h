// The chart canvas on a raster picture: GDI's meaning of the drawing calls
// (see charts/canvas.h) carried out by QPainter.
//   - Fonts: "Arial" is drawn with its metric twin "Liberation Sans"; the
//     pixel height is the font height in drawing units (8 pt -> 11).
//   - Dotted lines have their gaps filled in the brush colour.
//   - Text: top-left corner at (x, y), opaque background in the brush
//     colour, Windows-1250 bytes.
//   - Ellipse and Rectangle leave out the second corner's row and column;
//     a line leaves out its end point.
//   - SetStretch(sx, sy) scales every later drawing call, pen widths above
//     one and fonts included, as a metafile played into a rectangle.
#ifndef TUBALIS_UI_QT_CANVAS_H_
#define TUBALIS_UI_QT_CANVAS_H_

#include <QColor>
#include <QFont>
#include <QPainter>
#include <QPoint>
#include <string>

#include "charts/canvas.h"

class QPaintDevice;

namespace tubalis {

class TQtCanvas : public Canvas {
 public:
  explicit TQtCanvas(QPaintDevice* device);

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

  void SetStretch(double sx, double sy) override;

 private:
  void ApplyPen();
  void ApplyBrush();
  void ApplyFont();

  QPainter painter_;
  int pen_width_ = 1;
  TPenStyle pen_style_ = TPenStyle::kSolid;
  QColor pen_color_ = Qt::black;
  QColor brush_color_ = Qt::white;
  QString font_family_ = QStringLiteral("Liberation Sans");
  int font_points_ = 8;
  QPoint current_;
};

}  // namespace tubalis

#endif  // TUBALIS_UI_QT_CANVAS_H_
