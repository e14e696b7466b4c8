#include "ui/dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>

namespace tubalis {

std::optional<QString> TDialogs::ChooseDataFile(QWidget* parent) {
  QString path = QFileDialog::getOpenFileName(parent, QString(), QString(),
                                              QStringLiteral("txt (*.txt)"));
  if (path.isEmpty()) return std::nullopt;
  return path;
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
