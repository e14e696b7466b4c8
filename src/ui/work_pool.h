// The threads the window's own long work runs on: reading, computing, the
// methods' rows, the plan, the comparison, and results let go of.
//
// Qt converts and scales large pictures while painting (a scroll bar, a
// chart shown) in pieces on its global thread pool and waits for them; with
// the window's work queued on that pool the interface thread waited seconds
// behind a plan of a long line. The window's work has a pool of its own, so
// the global one stays free for painting.
#ifndef TUBALIS_UI_WORK_POOL_H_
#define TUBALIS_UI_WORK_POOL_H_

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>

namespace tubalis {

// The pool lives as long as the application object, whose end waits for the
// work still running.
inline QThreadPool* WindowWorkPool() {
  static QPointer<QThreadPool> pool;
  if (pool.isNull()) pool = new QThreadPool(QCoreApplication::instance());
  return pool.data();
}

}  // namespace tubalis

#endif  // TUBALIS_UI_WORK_POOL_H_
