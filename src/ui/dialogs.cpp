#include "ui/dialogs.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPlainTextEdit>
#include <QVBoxLayout>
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

void TDialogs::ShowText(QWidget* parent, const QString& caption,
                        const QString& text) {
  QDialog dialog(parent);
  dialog.setWindowTitle(caption);
  auto* view = new QPlainTextEdit(text, &dialog);
  view->setReadOnly(true);
  view->setLineWrapMode(QPlainTextEdit::NoWrap);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, &dialog);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog,
                   &QDialog::reject);
  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(view);
  layout->addWidget(buttons);
  dialog.resize(720, 560);
  dialog.exec();
}

}  // namespace tubalis
