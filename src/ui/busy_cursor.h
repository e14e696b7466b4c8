// The busy cursor over the window while a long piece of work runs on the
// interface thread (filling a table of a large job).
#ifndef TUBALIS_UI_BUSY_CURSOR_H_
#define TUBALIS_UI_BUSY_CURSOR_H_

#include <QApplication>

namespace tubalis {

// From this many defects a page's tables take long enough to fill that
// the user should see the window is busy.
inline constexpr int kBusyCursorDefects = 2000;

// The busy cursor for the life of the object, when `shown`.
class TBusyCursor {
 public:
  explicit TBusyCursor(bool shown) : shown_(shown) {
    if (shown_) QApplication::setOverrideCursor(Qt::WaitCursor);
  }
  ~TBusyCursor() {
    if (shown_) QApplication::restoreOverrideCursor();
  }
  TBusyCursor(const TBusyCursor&) = delete;
  TBusyCursor& operator=(const TBusyCursor&) = delete;

 private:
  bool shown_;
};

}  // namespace tubalis

#endif  // TUBALIS_UI_BUSY_CURSOR_H_
