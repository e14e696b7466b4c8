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
  // The view fills its page. A page that has not been shown yet has its
  // size already but has not passed it on to the view, so the page's own
  // size is taken; at least one pixel either way.
  const QWidget* page = parentWidget();
  return (page ? page->size() : size()).expandedTo(QSize(1, 1));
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

void TImage::SetPicture(QImage picture) {
  picture_ = std::move(picture);
  Present();
}

void TImage::Present() {
  if (size() != picture_.size()) resize(picture_.size());
  setPixmap(QPixmap::fromImage(picture_));
}

}  // namespace tubalis
