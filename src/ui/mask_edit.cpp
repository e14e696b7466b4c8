#include "ui/mask_edit.h"

#include <QApplication>
#include <QClipboard>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QStringList>
#include <initializer_list>

namespace tubalis {
namespace {

constexpr QChar kEmpty = QLatin1Char(' ');

bool IsDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// Keys that only move the cursor or the selection, or copy: the field leaves
// them to the line edit, as they cannot change the text.
bool IsNavigation(QKeyEvent* event) {
  static const std::initializer_list<QKeySequence::StandardKey> kKeys = {
      QKeySequence::MoveToNextChar,
      QKeySequence::MoveToPreviousChar,
      QKeySequence::MoveToNextWord,
      QKeySequence::MoveToPreviousWord,
      QKeySequence::MoveToStartOfLine,
      QKeySequence::MoveToEndOfLine,
      QKeySequence::MoveToStartOfBlock,
      QKeySequence::MoveToEndOfBlock,
      QKeySequence::MoveToStartOfDocument,
      QKeySequence::MoveToEndOfDocument,
      QKeySequence::SelectNextChar,
      QKeySequence::SelectPreviousChar,
      QKeySequence::SelectNextWord,
      QKeySequence::SelectPreviousWord,
      QKeySequence::SelectStartOfLine,
      QKeySequence::SelectEndOfLine,
      QKeySequence::SelectStartOfBlock,
      QKeySequence::SelectEndOfBlock,
      QKeySequence::SelectStartOfDocument,
      QKeySequence::SelectEndOfDocument,
      QKeySequence::SelectAll,
      QKeySequence::Copy};
  for (QKeySequence::StandardKey key : kKeys) {
    if (event->matches(key)) return true;
  }
  return false;
}

}  // namespace

TMaskEdit::TMaskEdit(QWidget* parent)
    : QLineEdit(parent), beep_([] { QApplication::beep(); }) {
  // Every change goes through the mask; pasting by the middle button, a
  // drop, an input method or the context menu's undo would bypass it.
  setAcceptDrops(false);
  setDragEnabled(false);
  setContextMenuPolicy(Qt::NoContextMenu);
  setAttribute(Qt::WA_InputMethodEnabled, false);
  connect(this, &QLineEdit::textEdited, this,
          [this] { Render(cursorPosition()); });
}

void TMaskEdit::SetEditMask(const QString& mask) {
  QString current = Text();
  mask_ = mask;
  int last = mask.lastIndexOf(QLatin1Char(';'));
  int middle = last > 0 ? mask.lastIndexOf(QLatin1Char(';'), last - 1) : -1;
  QString pattern = middle >= 0 ? mask.left(middle) : mask;
  blank_ = (last >= 0 && last + 1 < mask.size()) ? mask[last + 1] : kEmpty;

  positions_.clear();
  right_aligned_ = pattern.startsWith(QLatin1Char('!'));
  for (int i = right_aligned_ ? 1 : 0; i < pattern.size(); ++i) {
    QChar c = pattern[i];
    if (c == QLatin1Char('\\') && i + 1 < pattern.size()) {
      positions_.push_back({Kind::kFixed, pattern[++i]});
    } else if (c == QLatin1Char('0')) {
      positions_.push_back({Kind::kRequired, kEmpty});
    } else if (c == QLatin1Char('9')) {
      positions_.push_back({Kind::kOptional, kEmpty});
    } else {
      positions_.push_back({Kind::kFixed, c});
    }
  }
  setMaxLength(positions_.size());
  values_ = Format(current);
  entry_values_ = values_;
  Render(0);
  NotifyIfChanged();
}

QString TMaskEdit::Text() const {
  if (!right_aligned_) return values_;
  // Under a leading ! the empty positions of a run of digits count as
  // leading blanks: "9_,_" typed into "!90,0" reads " 9, ".
  QString text = values_;
  int p = 0;
  while (p < positions_.size()) {
    if (IsFixed(p)) {
      ++p;
      continue;
    }
    int end = p;
    QString digits;
    for (; end < positions_.size() && !IsFixed(end); ++end) {
      if (values_[end] != kEmpty) digits += values_[end];
    }
    for (int q = p; q < end; ++q) {
      const int from_right = end - q;
      text[q] = from_right <= digits.size() ? digits[digits.size() - from_right]
                                            : kEmpty;
    }
    p = end;
  }
  return text;
}

void TMaskEdit::SetText(const QString& text) {
  values_ = positions_.isEmpty() ? text : Format(text);
  modified_ = false;
  // A text the program sets is no edit of the user's: Escape abandons only
  // what is typed after it (the MAOP field keeps the focus while a file is
  // loaded and gets the design pressure).
  entry_values_ = values_;
  Render(values_.size());
  NotifyIfChanged();
}

bool TMaskEdit::HasEmptyRequiredPosition() const {
  const QString text = Text();
  for (int p = 0; p < positions_.size(); ++p) {
    if (positions_[p].kind == Kind::kRequired && text[p] == kEmpty) {
      return true;
    }
  }
  return false;
}

// Characters are matched to positions one by one, from the right end when
// the mask aligns right. A character at a fixed position is taken for it
// whatever it is (so "360,0" keeps its digits under a mask with a point).
// A text that does not fit -- a digit left over or standing at a fixed
// place, a letter at a digit position -- leaves every position empty rather
// than showing a different number.
QString TMaskEdit::Format(const QString& text) const {
  const int n = positions_.size();
  QString values(n, kEmpty);
  for (int p = 0; p < n; ++p) {
    if (IsFixed(p)) values[p] = positions_[p].fixed;
  }
  QString empty = values;
  const int step = right_aligned_ ? -1 : 1;
  int p = right_aligned_ ? n - 1 : 0;
  int i = right_aligned_ ? text.size() - 1 : 0;
  for (; p >= 0 && p < n && i >= 0 && i < text.size(); p += step, i += step) {
    QChar c = text[i];
    if (IsFixed(p)) {
      if (IsDigit(c)) return empty;
    } else if (IsDigit(c)) {
      values[p] = c;
    } else if (c != kEmpty && c != blank_) {
      return empty;
    }
  }
  for (; i >= 0 && i < text.size(); i += step) {
    if (text[i] != kEmpty && text[i] != blank_) return empty;
  }
  return values;
}

QString TMaskEdit::Display() const {
  // Out of the field the text shows as the handlers read it.
  if (!hasFocus()) return Text();
  // While editing, the must-fill positions still empty show the blank
  // character; an empty optional position stays a blank, so a MAOP of 8,4
  // reads " 8,4" and not "_8,4".
  QString shown = values_;
  for (int p = 0; p < positions_.size(); ++p) {
    if (positions_[p].kind == Kind::kRequired && shown[p] == kEmpty) {
      shown[p] = blank_;
    }
  }
  return shown;
}

void TMaskEdit::Render(int cursor) {
  const QSignalBlocker blocker(this);
  QLineEdit::setText(Display());
  setCursorPosition(cursor);
}

void TMaskEdit::NotifyIfChanged() {
  if (Text() == last_notified_) return;
  last_notified_ = Text();
  emit Change();
}

void TMaskEdit::StoreUserEdit(const QString& values, int cursor) {
  if (values != values_) modified_ = true;
  values_ = values;
  Render(cursor);
  NotifyIfChanged();
}

void TMaskEdit::ClearRange(QString& values, int from, int to) const {
  for (int p = from; p < to && p < positions_.size(); ++p) {
    if (!IsFixed(p)) values[p] = kEmpty;
  }
}

void TMaskEdit::TypeString(const QString& typed) {
  QString values = values_;
  int p = cursorPosition();
  if (hasSelectedText()) {
    p = selectionStart();
    ClearRange(values, p, p + selectedText().size());
  }
  const int n = positions_.size();
  for (QChar c : typed) {
    if (p < n && IsFixed(p) && positions_[p].fixed == c) {
      ++p;
      continue;
    }
    // Typing the separator moves behind it from anywhere in the digits
    // before it ("5" then "," then "0" gives 5,0), and changes nothing when
    // the cursor has just jumped it.
    if (p > 0 && IsFixed(p - 1) && positions_[p - 1].fixed == c) continue;
    if (!IsDigit(c)) {
      int q = p;
      while (q < n && !IsFixed(q)) ++q;
      if (q < n && positions_[q].fixed == c) {
        p = q + 1;
        continue;
      }
    }
    while (p < n && IsFixed(p)) ++p;
    if (p >= n || !IsDigit(c)) {
      beep_();
      break;
    }
    values[p++] = c;
    while (p < n && IsFixed(p)) ++p;
  }
  StoreUserEdit(values, p);
}

// Backspace and Delete both empty a selection and leave the cursor at its
// start; false when nothing is selected.
bool TMaskEdit::ClearSelection(QString& values, int& cursor) const {
  if (!hasSelectedText()) return false;
  cursor = selectionStart();
  ClearRange(values, cursor, cursor + selectedText().size());
  return true;
}

void TMaskEdit::Backspace() {
  QString values = values_;
  int p = cursorPosition();
  if (!ClearSelection(values, p)) {
    --p;
    while (p >= 0 && IsFixed(p)) --p;
    if (p < 0) return;
    values[p] = kEmpty;
  }
  StoreUserEdit(values, p);
}

void TMaskEdit::Delete() {
  QString values = values_;
  int p = cursorPosition();
  if (!ClearSelection(values, p)) {
    int q = p;
    while (q < positions_.size() && IsFixed(q)) ++q;
    if (q >= positions_.size()) return;
    values[q] = kEmpty;
  }
  StoreUserEdit(values, p);
}

void TMaskEdit::Restore() {
  modified_ = false;
  if (values_ == entry_values_) return;
  values_ = entry_values_;
  Render(values_.size());
  NotifyIfChanged();
}

void TMaskEdit::keyPressEvent(QKeyEvent* event) {
  if (positions_.isEmpty() || IsNavigation(event)) {
    QLineEdit::keyPressEvent(event);
    return;
  }
  event->accept();
  if (event->key() == Qt::Key_Escape) {
    Restore();
  } else if (event->matches(QKeySequence::Paste)) {
    TypeString(QApplication::clipboard()->text());
  } else if (event->matches(QKeySequence::Cut)) {
    copy();
    Delete();
  } else if (event->key() == Qt::Key_Backspace) {
    Backspace();
  } else if (event->key() == Qt::Key_Delete) {
    Delete();
  } else if (!event->text().isEmpty() && event->text()[0].isPrint()) {
    TypeString(event->text());
  } else {
    // Return, function keys, shortcuts: not the field's business.
    event->ignore();
  }
}

void TMaskEdit::focusInEvent(QFocusEvent* event) {
  QLineEdit::focusInEvent(event);
  // Coming back after a refused exit, or after a box or another window had
  // the focus, is no new entry: Escape still returns to the text of the
  // first one.
  const bool returned = event->reason() == Qt::ActiveWindowFocusReason ||
                        event->reason() == Qt::PopupFocusReason;
  if (!refocusing_ && !returned) entry_values_ = values_;
  refocusing_ = false;
  Render(cursorPosition());
}

void TMaskEdit::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  const bool left_by_user = event->reason() != Qt::ActiveWindowFocusReason &&
                            event->reason() != Qt::PopupFocusReason;
  if (left_by_user && !positions_.isEmpty() && modified_ &&
      HasEmptyRequiredPosition()) {
    beep_();
    refocusing_ = true;
    setFocus(Qt::OtherFocusReason);
    // The report is a modal box: shown once the focus change is over, not
    // from inside it.
    QMetaObject::invokeMethod(this, &TMaskEdit::ValidationFailed,
                              Qt::QueuedConnection);
    return;
  }
  if (!positions_.isEmpty()) values_ = Text();
  Render(cursorPosition());
}

void TMaskEdit::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::MiddleButton) {
    event->accept();
    return;
  }
  QLineEdit::mouseReleaseEvent(event);
}

}  // namespace tubalis
