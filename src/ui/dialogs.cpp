#include "ui/dialogs.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPlainTextEdit>
#include <QVBoxLayout>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

namespace tubalis {

namespace {

const char kDataFileFilters[] = "txt (*.txt);;Raporty inspekcji (*.csv *.xlsx)";

}  // namespace

std::optional<QString> TDialogs::ChooseDataFile(QWidget* parent) {
  QString path = QFileDialog::getOpenFileName(
      parent, QString(), QString(), QString::fromLatin1(kDataFileFilters));
  if (path.isEmpty()) return std::nullopt;
  return path;
}

std::optional<QString> TDialogs::ChoosePreviousRun(QWidget* parent) {
  QString path = QFileDialog::getOpenFileName(
      parent, QStringLiteral("Poprzedni przebieg"), QString(),
      QString::fromLatin1(kDataFileFilters));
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
