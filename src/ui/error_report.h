// The default error report: every failure that no handler deals with itself
// ends the action and is shown in a box with an error icon, the program's
// title as caption and the failure's description; the program goes on.
#ifndef TUBALIS_UI_ERROR_REPORT_H_
#define TUBALIS_UI_ERROR_REPORT_H_

#include <QString>
#include <functional>

class QWidget;

namespace tubalis {

class TDialogs;

// The description with a full stop appended when its last character has a
// higher code than the full stop:
//   "Cannot create file x.wyn" -> "Cannot create file x.wyn."
//   "Zapis nieudany."          -> "Zapis nieudany."
//   "błąd (kod 5)"             -> "błąd (kod 5)"     (')' is below '.')
//   ""                         -> ""
QString WithFullStop(const QString& description);

// Runs `action`; an exception leaving it is shown by the default error
// report and goes no further. Every event handler of the window runs
// through here, so no exception ever crosses Qt's event loop.
void RunGuarded(TDialogs& dialogs, QWidget* parent,
                const std::function<void()>& action);

}  // namespace tubalis

#endif  // TUBALIS_UI_ERROR_REPORT_H_
