#include "ui/image_view.h"

#include <QPixmap>

#include "charts/metafile.h"
#include "ui/qt_canvas.h"

namespace tubalis {

TImage::TImage(QWidget* parent) : QLabel(parent) {
  setAlignment(Qt::AlignCenter);
  setTextFormat(Qt::PlainText);
}

QSize TImage::ViewSize() const {
  // The view fills its page; a page not yet laid out has no size, and the
  // picture then takes at least one pixel rather than none.
  return size().expandedTo(QSize(1, 1));
}

void TImage::Clear() {
  picture_ = QImage(ViewSize(), QImage::Format_RGB32);
  picture_.fill(Qt::white);
  {
    TQtCanvas canvas(&picture_);
    canvas.Rectangle(0, 0, picture_.width(), picture_.height());
  }
  Present();
}

void TImage::Show(const Metafile& metafile) {
  if (picture_.size() != ViewSize()) Clear();
  {
    TQtCanvas canvas(&picture_);
    metafile.PlayStretched(canvas, picture_.width(), picture_.height());
  }
  Present();
}

void TImage::Present() { setPixmap(QPixmap::fromImage(picture_)); }

}  // namespace tubalis
