/*
 * Turns any exception from a guarded action into an error box, adding a full stop to its
 * description where needed.
 */
#include "ui/error_report.h"

#include <exception>

#include "ui/dialogs.h"

namespace tubalis {

QString WithFullStop(const QString& description) {
  // Compares UTF-16 code units: "Uwaga!" keeps its end, as '!' is below '.'.
  if (!description.isEmpty() && description.back() > QLatin1Char('.')) {
    return description + QLatin1Char('.');
  }
  return description;
}

void RunGuarded(TDialogs& dialogs, QWidget* parent,
                const std::function<void()>& action) {
  QString description;
  try {
    action();
    return;
  } catch (const std::exception& e) {
    description = QString::fromUtf8(e.what());
  } catch (...) {
    description = QStringLiteral("Nieznany błąd");
  }
  dialogs.ShowError(parent, QStringLiteral("TUBALIS"),
                    WithFullStop(description));
}

}  // namespace tubalis
