// Where a chart is shown on screen. The window implements it on its picture
// views; the batch command passes none.
#ifndef TUBALIS_CHARTS_CHART_VIEW_H_
#define TUBALIS_CHARTS_CHART_VIEW_H_

namespace tubalis {

class Metafile;

class ChartView {
 public:
  virtual ~ChartView() = default;
  // Fill the whole view with a white rectangle outlined in black (pen width
  // 1): the view shows nothing else until Show.
  virtual void Clear() = 0;
  // Play the recorded drawing stretched over the whole view, each axis
  // scaled independently (Metafile::PlayStretched).
  virtual void Show(const Metafile& metafile) = 0;
};

}  // namespace tubalis

#endif  // TUBALIS_CHARTS_CHART_VIEW_H_
