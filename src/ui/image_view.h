// A picture view (TImage): a raster picture of the view's size, shown
// centred in a label. The charts are cleared and played into it.
#ifndef TUBALIS_UI_IMAGE_VIEW_H_
#define TUBALIS_UI_IMAGE_VIEW_H_

#include <QImage>
#include <QLabel>

#include "charts/chart_view.h"

namespace tubalis {

class TImage : public QLabel, public ChartView {
  Q_OBJECT

 public:
  explicit TImage(QWidget* parent = nullptr);

  // A white rectangle outlined in black (pen width 1) over the view's size.
  void Clear() override;
  // The drawing played stretched over the whole view, each axis on its own.
  void Show(const Metafile& metafile) override;

  const QImage& Picture() const { return picture_; }
  // A picture made elsewhere (ChartPicture) at ViewSize(), shown as is.
  void SetPicture(QImage picture);

  // The size the picture is drawn at: the page's.
  QSize ViewSize() const;

 private:
  void Present();

  QImage picture_;
};

}  // namespace tubalis

#endif  // TUBALIS_UI_IMAGE_VIEW_H_
