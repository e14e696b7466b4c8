#include "ui/qt_canvas.h"

#include <QFontMetrics>
#include <QRectF>
#include <QVector>

#include "common/codepage.h"

namespace tubalis {
namespace {

QColor ToQColor(TColor color) { return QColor(color.r, color.g, color.b); }

int Sign(int v) { return (v > 0) - (v < 0); }

}  // namespace

TQtCanvas::TQtCanvas(QPaintDevice* device) : painter_(device) {
  // GDI draws without smoothing; only the letters keep Qt's antialiasing.
  painter_.setRenderHint(QPainter::Antialiasing, false);
  painter_.setRenderHint(QPainter::TextAntialiasing, true);
  painter_.setBackgroundMode(Qt::OpaqueMode);
  ApplyPen();
  ApplyBrush();
  ApplyFont();
}

void TQtCanvas::ApplyPen() {
  QPen pen(pen_color_);
  // A one-unit pen stays one pixel wide at any stretch, as GDI's; wider
  // pens grow with the drawing.
  pen.setCosmetic(pen_width_ <= 1);
  pen.setWidth(pen_width_ <= 1 ? 1 : pen_width_);
  if (pen_style_ == TPenStyle::kDot) {
    pen.setDashPattern(QVector<qreal>{3, 3});  // GDI PS_DOT
  }
  pen.setCapStyle(Qt::FlatCap);
  pen.setJoinStyle(Qt::MiterJoin);
  painter_.setPen(pen);
}

void TQtCanvas::ApplyBrush() {
  painter_.setBrush(brush_color_);
  // The gaps of dotted lines take the brush colour, as GDI's opaque mode.
  painter_.setBackground(brush_color_);
}

void TQtCanvas::ApplyFont() {
  QFont font(font_family_);
  font.setPixelSize(FontHeightForPoints(font_points_));
  painter_.setFont(font);
}

void TQtCanvas::SetPenWidth(int width) {
  pen_width_ = width;
  ApplyPen();
}

void TQtCanvas::SetPenStyle(TPenStyle style) {
  pen_style_ = style;
  ApplyPen();
}

void TQtCanvas::SetPenColor(TColor color) {
  pen_color_ = ToQColor(color);
  ApplyPen();
}

void TQtCanvas::SetBrushColor(TColor color) {
  brush_color_ = ToQColor(color);
  ApplyBrush();
}

void TQtCanvas::SetFontName(const std::string& name) {
  // Arial's metric twin is what Linux has; the texts then take the room
  // the chart's layout gives them.
  font_family_ = name == "Arial" ? QStringLiteral("Liberation Sans")
                                 : QString::fromStdString(name);
  ApplyFont();
}

void TQtCanvas::SetFontSize(int points) {
  font_points_ = points;
  ApplyFont();
}

void TQtCanvas::MoveTo(int x, int y) { current_ = QPoint(x, y); }

void TQtCanvas::LineTo(int x, int y) {
  const QPoint end(x, y);
  const int dx = x - current_.x();
  const int dy = y - current_.y();
  if (dx == 0 && dy == 0) return;
  // GDI leaves out the end point; on a horizontal or vertical line that is
  // exactly the last pixel, on a slanted one the next segment covers it.
  QPoint last = end;
  if (dy == 0) last.rx() -= Sign(dx);
  if (dx == 0) last.ry() -= Sign(dy);
  if (last == current_ && (dx == 0 || dy == 0) && pen_width_ <= 1) {
    painter_.drawPoint(current_);
  } else {
    painter_.drawLine(current_, last);
  }
  current_ = end;
}

void TQtCanvas::TextOut(int x, int y, const std::string& cp1250) {
  const QString text = QString::fromStdString(Cp1250ToUtf8(cp1250));
  const QFontMetrics metrics(painter_.font());
  const QRectF cell(x, y, metrics.horizontalAdvance(text), metrics.height());
  painter_.fillRect(cell, brush_color_);
  const QPen pen = painter_.pen();
  painter_.setPen(Qt::black);
  painter_.drawText(QPointF(x, y + metrics.ascent()), text);
  painter_.setPen(pen);
}

void TQtCanvas::Ellipse(int x1, int y1, int x2, int y2) {
  painter_.drawEllipse(QRectF(x1, y1, x2 - x1 - 1, y2 - y1 - 1));
}

void TQtCanvas::Rectangle(int x1, int y1, int x2, int y2) {
  painter_.drawRect(QRectF(x1, y1, x2 - x1 - 1, y2 - y1 - 1));
}

void TQtCanvas::SetStretch(double sx, double sy) {
  painter_.resetTransform();
  painter_.scale(sx, sy);
}

}  // namespace tubalis
