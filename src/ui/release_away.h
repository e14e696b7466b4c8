// Results of a large job let go of on a thread of the pool: freeing the
// hundreds of thousands of texts and numbers of a table or a job takes the
// interface thread long enough for the window to stop answering.
#ifndef TUBALIS_UI_RELEASE_AWAY_H_
#define TUBALIS_UI_RELEASE_AWAY_H_

#include <memory>
#include <type_traits>
#include <utility>

#include "ui/work_pool.h"

namespace tubalis {

// Takes `doomed` and destroys it on a thread of the pool.
template <typename T>
void ReleaseAway(T&& doomed) {
  auto holder = std::make_shared<std::decay_t<T>>(std::forward<T>(doomed));
  WindowWorkPool()->start(
      [holder = std::move(holder)]() mutable { holder.reset(); });
}

}  // namespace tubalis

#endif  // TUBALIS_UI_RELEASE_AWAY_H_
