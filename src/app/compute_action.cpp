/*
 * Reports whether the job holds loaded data: false without it, otherwise true.
 */
#include "app/compute_action.h"

namespace tubalis {

bool RunComputeAction(Job& job, const ComputeHooks& hooks) {
  if (!job.DataLoaded) return false;
  (void)hooks;
  return true;
}

}  // namespace tubalis
