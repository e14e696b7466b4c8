/*
 * Records a chart drawing as a list of primitives, then replays or saves it. Each MetafileCanvas
 * call appends one Primitive to the metafile, in call order. PlayStretched resets a target canvas
 * to the initial state and feeds every primitive through Replay. SaveToFile hands the same list to
 * the Windows Metafile writer.
 */
#include "charts/metafile.h"

#include <utility>

#include "charts/wmf_writer.h"

namespace tubalis {

using Op = Primitive::Op;

// The writer builds the file's GDI objects only when a drawing operation needs them; any IoError
// or Error it throws passes on unchanged.
void Metafile::SaveToFile(const std::string& path) const {
  WriteWmfFile(*this, path);
}

// For a 470 x 275 view the stretch is 0.5 x 0.5. The initial state is set first because a
// recording holds only the changes made after it began; without it, the target's earlier pen or
// font would carry into the chart.
void Metafile::PlayStretched(Canvas& target, int width, int height) const {
  target.SetStretch(static_cast<double>(width) / kWidth,
                    static_cast<double>(height) / kHeight);
  target.SetPenWidth(kInitialPenWidth);
  target.SetPenStyle(kInitialPenStyle);
  target.SetPenColor(kInitialPenColor);
  target.SetBrushColor(kInitialBrushColor);
  target.SetFontName(kInitialFontName);
  target.SetFontSize(kInitialFontPoints);
  for (const Primitive& primitive : primitives_) Replay(primitive, target);
}

// Each op reads only the fields listed on Primitive. The switch has no default, so a value outside
// the enum draws nothing.
void Replay(const Primitive& p, Canvas& target) {
  switch (p.op) {
    case Op::kPenWidth:
      target.SetPenWidth(p.x1);
      break;
    case Op::kPenStyle:
      target.SetPenStyle(p.style);
      break;
    case Op::kPenColor:
      target.SetPenColor(p.color);
      break;
    case Op::kBrushColor:
      target.SetBrushColor(p.color);
      break;
    case Op::kFontName:
      target.SetFontName(p.text);
      break;
    case Op::kFontSize:
      target.SetFontSize(p.x1);
      break;
    case Op::kMoveTo:
      target.MoveTo(p.x1, p.y1);
      break;
    case Op::kLineTo:
      target.LineTo(p.x1, p.y1);
      break;
    case Op::kTextOut:
      target.TextOut(p.x1, p.y1, p.text);
      break;
    case Op::kEllipse:
      target.Ellipse(p.x1, p.y1, p.x2, p.y2);
      break;
    case Op::kRectangle:
      target.Rectangle(p.x1, p.y1, p.x2, p.y2);
      break;
  }
}

namespace {

// Fields an op does not use stay zero, so the same calls recorded twice compare equal under
// Primitive's defaulted operator==.
Primitive Make(Op op, int x1 = 0, int y1 = 0, int x2 = 0, int y2 = 0) {
  Primitive p;
  p.op = op;
  p.x1 = x1;
  p.y1 = y1;
  p.x2 = x2;
  p.y2 = y2;
  return p;
}

Primitive WithColor(Op op, TColor color) {
  Primitive p = Make(op);
  p.color = color;
  return p;
}

Primitive WithText(Op op, int x, int y, const std::string& text) {
  Primitive p = Make(op, x, y);
  p.text = text;
  return p;
}

}  // namespace

// Pen width and font size travel in x1, which is where Replay reads them.
void MetafileCanvas::SetPenWidth(int width) {
  metafile_.Append(Make(Op::kPenWidth, width));
}

void MetafileCanvas::SetPenStyle(TPenStyle style) {
  Primitive p = Make(Op::kPenStyle);
  p.style = style;
  metafile_.Append(std::move(p));
}

void MetafileCanvas::SetPenColor(TColor color) {
  metafile_.Append(WithColor(Op::kPenColor, color));
}

void MetafileCanvas::SetBrushColor(TColor color) {
  metafile_.Append(WithColor(Op::kBrushColor, color));
}

void MetafileCanvas::SetFontName(const std::string& name) {
  metafile_.Append(WithText(Op::kFontName, 0, 0, name));
}

void MetafileCanvas::SetFontSize(int points) {
  metafile_.Append(Make(Op::kFontSize, points));
}

void MetafileCanvas::MoveTo(int x, int y) {
  metafile_.Append(Make(Op::kMoveTo, x, y));
}

void MetafileCanvas::LineTo(int x, int y) {
  metafile_.Append(Make(Op::kLineTo, x, y));
}

void MetafileCanvas::TextOut(int x, int y, const std::string& cp1250) {
  metafile_.Append(WithText(Op::kTextOut, x, y, cp1250));
}

void MetafileCanvas::Ellipse(int x1, int y1, int x2, int y2) {
  metafile_.Append(Make(Op::kEllipse, x1, y1, x2, y2));
}

void MetafileCanvas::Rectangle(int x1, int y1, int x2, int y2) {
  metafile_.Append(Make(Op::kRectangle, x1, y1, x2, y2));
}

}  // namespace tubalis
