// The compute action, shared by the window's "Obliczenia" button and the
// batch command: assess, write both listings, fill the table (window only),
// draw the short-defect chart, then the long-defect chart. A failure ends the
// action at its step; the earlier steps keep their effect.
#ifndef TUBALIS_ACTIONS_COMPUTE_ACTION_H_
#define TUBALIS_ACTIONS_COMPUTE_ACTION_H_

#include <functional>

#include "job/job.h"

namespace tubalis {

class ChartView;

struct ComputeHooks {
  char decimal = '.';                      // decimal separator of chart texts
  // Right after the assessment, before the listings: work that only reads
  // the assessed job may start here and run beside the rest of the action.
  std::function<void()> assessed;
  std::function<void()> fill_result_grid;  // the window's results table
  ChartView* short_view = nullptr;         // where the charts are shown
  ChartView* long_view = nullptr;
};

// Does nothing and returns false while no job is loaded.
bool RunComputeAction(Job& job, const ComputeHooks& hooks);

}  // namespace tubalis

#endif  // TUBALIS_ACTIONS_COMPUTE_ACTION_H_
