/*
 * Implements the dialogs with Qt's own. The open dialogs start in last_folder_, and each accepted
 * file, saved ones included, moves it to that file's folder. Every message box and the diameter
 * label show their text as plain text. AskDiameter enables OK only while ReadDiameter accepts the
 * field. Cancelling any file dialog gives nullopt and leaves the folder as it was.
 */
#include "ui/dialogs.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPlainTextEdit>
#include <QVBoxLayout>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QMessageBox>

namespace tubalis {

namespace {

// The open dialog selects the first filter of the list at first; both lists are ASCII, so
// fromLatin1 reads them unchanged.
const char kDataFileFilters[] = "txt (*.txt);;Raporty inspekcji (*.csv *.xlsx)";
const char kPreviousRunFilters[] =
    "Raporty inspekcji (*.csv *.xlsx);;txt (*.txt)";
const char kFieldFileFilter[] = "Pomiary z wykopów (*.csv *.xlsx)";

}  // namespace

std::optional<QString> TDialogs::ChooseDataFile(QWidget* parent) {
  // An empty caption lets Qt use its own title; an empty last_folder_, before any file is chosen,
  // opens the working folder.
  QString path = QFileDialog::getOpenFileName(
      parent, QString(), last_folder_, QString::fromLatin1(kDataFileFilters));
  // QFileDialog returns an empty path on cancel, so the folder is not changed.
  if (path.isEmpty()) return std::nullopt;
  last_folder_ = QFileInfo(path).absolutePath();
  return path;
}

std::optional<QString> TDialogs::ChoosePreviousRun(QWidget* parent) {
  QString path = QFileDialog::getOpenFileName(
      parent, QStringLiteral("Poprzedni przebieg"), last_folder_,
      QString::fromLatin1(kPreviousRunFilters));
  if (path.isEmpty()) return std::nullopt;
  last_folder_ = QFileInfo(path).absolutePath();
  return path;
}

std::optional<QString> TDialogs::ChooseFieldFile(QWidget* parent) {
  QString path = QFileDialog::getOpenFileName(
      parent, QString::fromUtf8("Pomiary z wykopów"), last_folder_,
      QString::fromUtf8(kFieldFileFilter));
  if (path.isEmpty()) return std::nullopt;
  last_folder_ = QFileInfo(path).absolutePath();
  return path;
}

bool TDialogs::ConfirmReplace(QWidget* parent, const QString& path) {
  QMessageBox box(QMessageBox::Question, QString::fromUtf8("Zastąpić plik?"),
                  QString::fromUtf8("Plik %1 już istnieje. Zastąpić go?")
                      .arg(path),
                  QMessageBox::NoButton, parent);
  // Plain text keeps a path that holds markup shown as its characters.
  box.setTextFormat(Qt::PlainText);
  QPushButton* yes = box.addButton(QStringLiteral("Tak"), QMessageBox::YesRole);
  QPushButton* no = box.addButton(QStringLiteral("Nie"), QMessageBox::NoRole);
  // Replacing what a crew may have filled in is never the default.
  box.setDefaultButton(no);
  // Esc counts as Nie; the result is true only for the Tak button, however else the box was
  // closed.
  box.setEscapeButton(no);
  box.exec();
  return box.clickedButton() == yes;
}

std::optional<QString> TDialogs::ChooseWorkbookFile(QWidget* parent,
                                                    const QString& suggested) {
  // Unlike the open dialogs, this one starts at the suggested file, not in last_folder_.
  QFileDialog dialog(parent, QStringLiteral("Zapisz skoroszyt"), suggested,
                     QStringLiteral("Skoroszyt XLSX (*.xlsx)"));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setDefaultSuffix(QStringLiteral("xlsx"));
  // Replacing an existing file is asked about (the dialog's own question).
  dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
  dialog.selectFile(suggested);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
    return std::nullopt;
  }
  const QString path = dialog.selectedFiles().front();
  // The folder is remembered, so the next open dialog starts where the workbook was saved.
  last_folder_ = QFileInfo(path).absolutePath();
  return path;
}

std::optional<double> ReadDiameter(const QString& text) {
  QString number = text.trimmed();
  // Both marks are taken as the point and read in the C locale, so "406,4" gives 406.4 whatever
  // the system's language.
  number.replace(QLatin1Char(','), QLatin1Char('.'));
  bool ok = false;
  const double diameter = QLocale::c().toDouble(number, &ok);
  // Written as negated comparisons so that a NaN, for which every comparison is false, is refused
  // too; 1 and 10000 themselves pass.
  if (!ok || !(diameter >= 1.0) || !(diameter <= 10000.0)) return std::nullopt;
  return diameter;
}

// The field starts empty: a diameter offered in advance would be taken by
// an engineer pressing Enter, and a wrong diameter is a wrong result.
std::optional<double> TDialogs::AskDiameter(QWidget* parent,
                                            const QString& file) {
  QDialog dialog(parent);
  dialog.setWindowTitle(QStringLiteral("średnica rurociągu"));
  auto* label = new QLabel(QStringLiteral("Raport %1 nie podaje średnicy rury.\n"
                                          "Średnica zewnętrzna [mm]:")
                               .arg(file),
                           &dialog);
  label->setTextFormat(Qt::PlainText);
  auto* field = new QLineEdit(&dialog);
  field->setObjectName(QStringLiteral("DiameterField"));
  auto* buttons = new QDialogButtonBox(&dialog);
  QPushButton* ok = buttons->addButton(QStringLiteral("OK"),
                                       QDialogButtonBox::AcceptRole);
  buttons->addButton(QStringLiteral("Anuluj"), QDialogButtonBox::RejectRole);
  // OK stays disabled until the field reads as a diameter, so an empty field cannot be accepted.
  ok->setEnabled(false);
  QObject::connect(field, &QLineEdit::textChanged, &dialog,
                   [ok](const QString& text) {
                     ok->setEnabled(ReadDiameter(text).has_value());
                   });
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog,
                   &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog,
                   &QDialog::reject);
  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(label);
  layout->addWidget(field);
  layout->addWidget(buttons);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  // The dialog returns only accept or reject, so the text is read once more; an OK that was
  // enabled means it parsed.
  return ReadDiameter(field->text());
}

void TDialogs::ShowMessage(QWidget* parent, const QString& caption,
                           const QString& text) {
  QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Ok, parent);
  // A file name or a vendor's cell in the text is shown as written, never
  // read as markup.
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

void TDialogs::ShowError(QWidget* parent, const QString& caption,
                         const QString& text) {
  QMessageBox box(QMessageBox::Critical, caption, text, QMessageBox::Ok,
                  parent);
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

void TDialogs::Beep() { QApplication::beep(); }

void TDialogs::ShowText(QWidget* parent, const QString& caption,
                        const QString& text) {
  QDialog dialog(parent);
  dialog.setWindowTitle(caption);
  auto* view = new QPlainTextEdit(text, &dialog);
  view->setReadOnly(true);
  // Without wrapping, each line of the text stays one line, scrolled sideways when it is wider
  // than the view.
  view->setLineWrapMode(QPlainTextEdit::NoWrap);
  auto* buttons = new QDialogButtonBox(&dialog);
  buttons->addButton(QStringLiteral("Zamknij"), QDialogButtonBox::RejectRole);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog,
                   &QDialog::reject);
  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(view);
  layout->addWidget(buttons);
  dialog.resize(720, 560);
  dialog.exec();
}

}  // namespace tubalis
