// An entry field with an edit mask: digit positions that take only digits
// and fixed characters that the user cannot change.
//
// Mask text: pattern ";" save-literals ";" blank character, for example
//   "!90,0;1;_"   an optional digit, a must-fill digit, ",", a must-fill
//                 digit; empty must-fill positions shown as "_" while the
//                 field has the focus
//   "990,9;1; "   two optional digits, a must-fill digit, ",", an optional
//                 digit
// In a pattern, 0 is a must-fill digit, 9 an optional digit, a leading !
// aligns a text given by the program to the right (empty optional positions
// become leading blanks), \ takes the next character as fixed; every other
// character is fixed.
//
// Text() is what the handlers read: the fixed characters and a blank for
// every empty position; under a leading ! the digits typed into a run of
// digit positions count from its right end ("9_,_" reads " 9, ").
// SetText("8,4") on "!90,0;1;_" gives Text() " 8,4";
// SetText("360,0") on "990.9;1; " gives "360.0" (a character standing at a
// fixed position is taken for it).
//
// Change() is emitted whenever Text() changes, by typing or by SetText, at
// once and inside the call that changed it; never when it stays the same.
// Leaving the field after the user changed it while a must-fill position is
// empty beeps, takes the focus back and emits ValidationFailed(). Escape
// restores the text the field had when it got the focus, or the one SetText
// gave it later.
#ifndef TUBALIS_UI_MASK_EDIT_H_
#define TUBALIS_UI_MASK_EDIT_H_

#include <QLineEdit>
#include <QString>
#include <QVector>
#include <functional>

namespace tubalis {

class TMaskEdit : public QLineEdit {
  Q_OBJECT

 public:
  explicit TMaskEdit(QWidget* parent = nullptr);

  void SetEditMask(const QString& mask);
  QString EditMask() const { return mask_; }

  QString Text() const;
  void SetText(const QString& text);

  // True once the user has typed into the field, false again after
  // SetText or Escape.
  bool Modified() const { return modified_; }
  bool HasEmptyRequiredPosition() const;

  // The sound of a refused key or of a refused exit; QApplication::beep
  // unless replaced.
  void SetBeep(std::function<void()> beep) { beep_ = std::move(beep); }

 signals:
  void Change();
  void ValidationFailed();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  enum class Kind { kFixed, kRequired, kOptional };
  struct Position {
    Kind kind;
    QChar fixed;
  };

  bool IsFixed(int p) const { return positions_[p].kind == Kind::kFixed; }
  QString Format(const QString& text) const;
  QString Display() const;
  void Render(int cursor);
  void NotifyIfChanged();
  void StoreUserEdit(const QString& values, int cursor);
  void TypeString(const QString& typed);
  void ClearRange(QString& values, int from, int to) const;
  bool ClearSelection(QString& values, int& cursor) const;
  void Backspace();
  void Delete();
  void Restore();

  QString mask_;
  QVector<Position> positions_;
  bool right_aligned_ = false;
  QChar blank_ = QLatin1Char(' ');
  // One character per position: the digit, the fixed character, or a blank
  // for an empty digit position. Without a mask: the plain text.
  QString values_;
  QString entry_values_;
  QString last_notified_;
  bool modified_ = false;
  bool refocusing_ = false;
  std::function<void()> beep_;
};

}  // namespace tubalis

#endif  // TUBALIS_UI_MASK_EDIT_H_
