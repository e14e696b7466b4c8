// The window's modal dialogs and its beep, behind one interface so that
// tests can answer them. Production: QFileDialog, QMessageBox,
// QApplication::beep.
#ifndef TUBALIS_UI_DIALOGS_H_
#define TUBALIS_UI_DIALOGS_H_

#include <QString>
#include <optional>

class QWidget;

namespace tubalis {

// A diameter typed in the dialog: "406,4" and "406.4" -> 406.4; empty,
// not a number, below 1 or above 10 000 mm -> nullopt.
std::optional<double> ReadDiameter(const QString& text);

class TDialogs {
 public:
  virtual ~TDialogs() = default;

  // The open dialog with the filters "txt (*.txt)" (chosen at first) and
  // "Raporty inspekcji (*.csv *.xlsx)"; no title or default extension. It
  // opens in the folder of the last file chosen in any of these dialogs
  // (the working folder before the first). nullopt when the user cancels.
  virtual std::optional<QString> ChooseDataFile(QWidget* parent);

  // The open dialog for the previous inspection run of the line, titled
  // "Poprzedni przebieg", with the reports' filter first (a previous run is
  // mostly a vendor's tally), in the last folder used. nullopt when the
  // user cancels.
  virtual std::optional<QString> ChoosePreviousRun(QWidget* parent);

  // The save dialog of the workbook, titled "Zapisz skoroszyt", offering
  // `suggested` (<stem>-wyniki.xlsx in the data file's folder), filter
  // "Skoroszyt XLSX (*.xlsx)", ".xlsx" added to a name without it; it asks
  // before replacing a file. nullopt when the user cancels.
  virtual std::optional<QString> ChooseWorkbookFile(QWidget* parent,
                                                    const QString& suggested);

  // The open dialog for what the crews measured in the excavations (the
  // measurement sheet filled in, or any table with its columns), titled
  // "Pomiary z wykopów", filter "Pomiary z wykopów (*.csv *.xlsx)", in the
  // last folder used. nullopt when the user cancels.
  virtual std::optional<QString> ChooseFieldFile(QWidget* parent);

  // Asks whether the existing file `path` is to be replaced, in a box
  // titled "Zastąpić plik?" with the buttons "Tak" and "Nie" ("Nie" the
  // default): true for "Tak".
  virtual bool ConfirmReplace(QWidget* parent, const QString& path);

  // Asks for the pipe's outside diameter [mm] of the vendor's report
  // `file`, which gives none, in a field that starts empty and takes the
  // comma or the point: a number from 1 to 10 000, or nullopt when the user
  // cancels.
  virtual std::optional<double> AskDiameter(QWidget* parent,
                                            const QString& file);

  // A plain box: caption, text, one OK button, no icon. The text of this
  // box and of the error report is plain text: a file name or a cell
  // holding "<b>x</b>" shows its brackets.
  virtual void ShowMessage(QWidget* parent, const QString& caption,
                           const QString& text);

  // The default error report: error icon, caption, text, one OK button.
  virtual void ShowError(QWidget* parent, const QString& caption,
                         const QString& text);

  virtual void Beep();

  // A read-only text to read and copy (a calculation trail): caption, the
  // text in a plain text view, one button "Zamknij".
  virtual void ShowText(QWidget* parent, const QString& caption,
                        const QString& text);

 private:
  // The folder of the last file chosen in a file dialog.
  QString last_folder_;
};

}  // namespace tubalis

#endif  // TUBALIS_UI_DIALOGS_H_
