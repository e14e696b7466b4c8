#include "ui/dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

namespace tubalis {

std::optional<QString> TDialogs::ChooseDataFile(QWidget* parent) {
  QString path = QFileDialog::getOpenFileName(
      parent, QString(), QString(),
      QStringLiteral("txt (*.txt);;Raporty inspekcji (*.csv *.xlsx)"));
  if (path.isEmpty()) return std::nullopt;
  return path;
}

std::optional<double> TDialogs::AskDiameter(QWidget* parent,
                                            const QString& file) {
  bool ok = false;
  const double diameter = QInputDialog::getDouble(
      parent, QStringLiteral("średnica rurociągu"),
      QStringLiteral("Raport %1 nie podaje średnicy rury.\n"
                     "Średnica zewnętrzna [mm]:")
          .arg(file),
      508.0, 1.0, 10000.0, 1, &ok);
  if (!ok) return std::nullopt;
  return diameter;
}

void TDialogs::ShowMessage(QWidget* parent, const QString& caption,
                           const QString& text) {
  QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Ok, parent);
  box.exec();
}

void TDialogs::ShowError(QWidget* parent, const QString& caption,
                         const QString& text) {
  QMessageBox box(QMessageBox::Critical, caption, text, QMessageBox::Ok,
                  parent);
  box.exec();
}

void TDialogs::Beep() { QApplication::beep(); }

}  // namespace tubalis
