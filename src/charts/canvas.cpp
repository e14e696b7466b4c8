#include "charts/canvas.h"

namespace tubalis {

int FontHeightForPoints(int points) {
  // GDI's -MulDiv(points, 96, 72): rounded to nearest, halves away from zero.
  return (points * 96 + 36) / 72;
}

}  // namespace tubalis
