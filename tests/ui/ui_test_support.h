// Shared pieces of the window tests: dialogs answered by the test, data
// files written as Windows-1250 bytes with CR LF, and the window itself
// shown, given a file and computed. The Qt-free helpers (the example job,
// ZIP parts) are in tests/support.
#ifndef TUBALIS_TESTS_UI_UI_TEST_SUPPORT_H_
#define TUBALIS_TESTS_UI_UI_TEST_SUPPORT_H_

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QAbstractItemModel>
#include <QBrush>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>
#include <algorithm>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "fixture_jobs.h"
#include "ui/dialogs.h"
#include "ui/comparison_page.h"
#include "ui/form1.h"
#include "ui/methods_page.h"
#include "ui/plan_page.h"
#include "ui/result_table.h"

namespace tubalis::testing {

struct ShownBox {
  QString caption;
  QString text;
  bool error_icon;
};

// Answers the open dialogs from queues and
// records every box and beep instead of showing it.
class FakeDialogs : public TDialogs {
 public:
  std::optional<QString> ChooseDataFile(QWidget*) override {
    ++dialogs_opened;
    if (answers.empty()) return std::nullopt;
    const QString answer = answers.front();
    answers.pop_front();
    if (answer.isNull()) return std::nullopt;
    return answer;
  }
  std::optional<QString> ChoosePreviousRun(QWidget*) override {
    if (previous_runs.empty()) return std::nullopt;
    const QString answer = previous_runs.front();
    previous_runs.pop_front();
    if (answer.isNull()) return std::nullopt;
    return answer;
  }
  std::optional<QString> ChooseWorkbookFile(QWidget*,
                                            const QString& suggested) override {
    workbook_suggested.push_back(suggested);
    if (workbook_files.empty()) return suggested;
    const QString answer = workbook_files.front();
    workbook_files.pop_front();
    if (answer.isNull()) return std::nullopt;
    return answer;
  }
  std::optional<QString> ChooseFieldFile(QWidget*) override {
    if (field_files.empty()) return std::nullopt;
    const QString answer = field_files.front();
    field_files.pop_front();
    if (answer.isNull()) return std::nullopt;
    return answer;
  }
  bool ConfirmReplace(QWidget*, const QString& path) override {
    replace_asked.push_back(path);
    if (replace_answers.empty()) return true;
    const bool answer = replace_answers.front();
    replace_answers.pop_front();
    return answer;
  }
  void ShowMessage(QWidget*, const QString& caption,
                   const QString& text) override {
    boxes.push_back({caption, text, false});
  }
  void ShowError(QWidget*, const QString& caption,
                 const QString& text) override {
    boxes.push_back({caption, text, true});
  }
  std::optional<double> AskDiameter(QWidget*, const QString& file) override {
    diameter_asked_for.push_back(file);
    if (diameters.empty()) return std::nullopt;
    const std::optional<double> answer = diameters.front();
    diameters.pop_front();
    return answer;
  }
  void Beep() override { ++beeps; }

  std::deque<QString> answers;  // a null QString: the user cancels
  std::deque<QString> previous_runs;  // likewise, for the previous run
  // The workbook's file: the suggestion when empty, a null QString cancels.
  std::deque<QString> workbook_files;
  QStringList workbook_suggested;
  // The field file chosen; a null QString cancels.
  std::deque<QString> field_files;
  // Whether an existing file is replaced: yes when empty; and the files
  // asked about, in order.
  std::deque<bool> replace_answers;
  QStringList replace_asked;
  std::deque<std::optional<double>> diameters;  // nullopt: the user cancels
  QStringList diameter_asked_for;               // the files asked about
  std::vector<ShownBox> boxes;
  int dialogs_opened = 0;
  int beeps = 0;
};

// FakeDialogs that also records the texts of the text dialogs (a defect's
// trail), in order.
class RecordingTextDialogs : public FakeDialogs {
 public:
  void ShowText(QWidget*, const QString&, const QString& text) override {
    texts.push_back(text);
  }
  QStringList texts;
};

// Shows the window and waits until it is active; false when it never is.
inline bool ShowActive(TForm1& form) {
  form.show();
  return QTest::qWaitForWindowActive(&form);
}

// Waits until the file being read is shown (the window's FileOpened);
// true at once when none is being read.
inline bool WaitForOpen(TForm1& form, int timeout_ms = 60000) {
  if (!form.IsReading()) return true;
  QSignalSpy opened(&form, &TForm1::FileOpened);
  return opened.wait(timeout_ms) || !form.IsReading();
}

// Waits until the computation asked for is shown (the window's Computed);
// true at once when none is being made.
inline bool WaitForCompute(TForm1& form, int timeout_ms = 60000) {
  if (!form.IsComputing()) return true;
  QSignalSpy computed(&form, &TForm1::Computed);
  return computed.wait(timeout_ms) || !form.IsComputing();
}

// The open button clicked and the file read (WaitForOpen).
inline void ClickOpen(TForm1& form) {
  form.SpeedButton1->click();
  WaitForOpen(form);
}

// "Obliczenia" clicked and the results shown (WaitForCompute).
inline void ClickCompute(TForm1& form) {
  form.Button1->click();
  WaitForCompute(form);
}

// Opens `path` as the user does: the open button, the dialog answered with
// `path`; returns once the file is read.
inline void OpenThroughButton(TForm1& form, FakeDialogs& dialogs,
                              const QString& path) {
  dialogs.answers.push_back(path);
  ClickOpen(form);
}

// The bundled example copied into `dir` as rura.txt, over an earlier copy,
// so that the files the window writes land beside it; empty when it cannot
// be copied.
inline QString CopyExample(const QTemporaryDir& dir) {
  const QString path = dir.filePath(QStringLiteral("rura.txt"));
  QFile::remove(path);
  if (!QFile::copy(QString::fromStdString(test_support::ExampleDataFile()),
                   path)) {
    return QString();
  }
  return path;
}

// Waits until the page "metody" shows the rows of its latest values (its
// signal RowsShown); true at once when none are being made.
inline bool WaitForMethods(TForm1& form, int timeout_ms = 60000) {
  if (!form.MethodsPage->IsComputing()) return true;
  QSignalSpy shown(form.MethodsPage, &TMethodsPage::RowsShown);
  return shown.wait(timeout_ms) || !form.MethodsPage->IsComputing();
}

// Waits until the page "porównanie" shows the comparison asked for last
// (its signal Compared); true at once when none is being made.
inline bool WaitForComparison(TForm1& form, int timeout_ms = 60000) {
  return QTest::qWaitFor(
      [&form] { return !form.RunsComparison->IsComparing(); }, timeout_ms);
}

// Waits until the page "plan napraw" shows the plan of its latest values
// (or says why there is none).
inline void WaitForPlan(TForm1& form) { form.RepairPlan->WaitForPlan(); }

// Waits until the comparison, then the plan made with it, then the rows
// of "metody" are shown: what a field of "porównanie" or "plan napraw"
// sets going.
inline void Settle(TForm1& form) {
  WaitForComparison(form);
  WaitForPlan(form);
  WaitForMethods(form);
}

// The example copied into `dir`, opened in the shown window and computed;
// the copy's path.
inline QString OpenExampleAndCompute(TForm1& form, FakeDialogs& dialogs,
                                     const QTemporaryDir& dir) {
  const QString path = CopyExample(dir);
  dialogs.answers.push_back(path);
  form.show();
  ClickOpen(form);
  ClickCompute(form);
  WaitForMethods(form);
  return path;
}

// Whether a field or cell shows any digit at all.
inline bool HasDigit(const QString& text) {
  return std::any_of(text.begin(), text.end(),
                     [](QChar c) { return c.isDigit(); });
}

// One defect line: "   1      81.5 z   3.5  45.0  20.0  2.1  8.1"
struct DefectLine {
  int nr;
  const char* position;
  const char* clock;
  const char* length;
  const char* width;
  const char* depth;
  const char* wall;
};

// A data file with the title lines "Gazociąg DN500" and "odcinek A-B",
// line 4 "średnica" + " " + diameter, in Windows-1250 with CR LF.
inline std::string DataFileBytes(const char* diameter,
                                 const std::vector<DefectLine>& defects) {
  std::string bytes =
      "TUBALIS dane\r\n"
      "Gazoci\xB9g DN500\r\n"
      "odcinek A-B\r\n"
      "\x9C"
      "rednica " +
      std::string(diameter) +
      "\r\n"
      "nr   km    strona  godz  dl   szer  gl   scianka\r\n"
      "-\r\n-\r\n-\r\n";
  for (const DefectLine& d : defects) {
    bytes += "   " + std::to_string(d.nr) + "      " + d.position + " z   " +
             d.clock + "  " + d.length + "  " + d.width + "  " + d.depth +
             "  " + d.wall + "\r\n";
  }
  return bytes;
}

inline QString WriteFile(const QString& path, const std::string& bytes) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return QString();
  file.write(bytes.data(), static_cast<qint64>(bytes.size()));
  return path;
}

// SMYS 360, diameter 500: a thinnest wall of 8.1 mm gives a raw design
// pressure of 8.398 MPa -> 8.4; 7.7 mm gives 7.983 -> 8.0; with diameter
// 350 and 7.7 mm, 11.404 -> 11.4.
inline std::string FileWithWall(const char* diameter, const char* wall) {
  return DataFileBytes(diameter,
                       {{1, "81.5", "3.5", "45.0", "20.0", "2.1", wall},
                        {2, "120.3", "6.0", "150.0", "40.0", "4.0", "9.0"}});
}

// The roles a user sees of a table's cell, read through its model: its
// text, background, tooltip; a cell never set reads as empty, no brush.
inline QModelIndex CellIndex(const QAbstractItemView& view, int row,
                             int column) {
  return view.model()->index(row, column);
}
inline QString CellText(const QAbstractItemView& view, int row, int column) {
  return CellIndex(view, row, column).data(Qt::DisplayRole).toString();
}
inline QBrush CellBackground(const QAbstractItemView& view, int row,
                             int column) {
  return qvariant_cast<QBrush>(
      CellIndex(view, row, column).data(Qt::BackgroundRole));
}
inline QString CellToolTip(const QAbstractItemView& view, int row,
                           int column) {
  return CellIndex(view, row, column).data(Qt::ToolTipRole).toString();
}
inline Qt::Alignment CellAlignment(const QAbstractItemView& view, int row,
                                   int column) {
  return qvariant_cast<Qt::Alignment>(
      CellIndex(view, row, column).data(Qt::TextAlignmentRole));
}
// Whether the cell was ever given a text (an empty one counts).
inline bool HasCell(const QAbstractItemView& view, int row, int column) {
  return CellIndex(view, row, column).data(Qt::DisplayRole).isValid();
}
inline int RowCount(const QAbstractItemView& view) {
  return view.model()->rowCount();
}
inline int ColumnCount(const QAbstractItemView& view) {
  return view.model()->columnCount();
}
// A column's title as written, "\n" and all; and its tooltip.
inline QString HeaderText(const QAbstractItemView& view, int column) {
  return view.model()
      ->headerData(column, Qt::Horizontal, Qt::DisplayRole)
      .toString();
}
inline QString HeaderToolTip(const QAbstractItemView& view, int column) {
  return view.model()
      ->headerData(column, Qt::Horizontal, Qt::ToolTipRole)
      .toString();
}
// Selects the cells from (top, left) to (bottom, right), as a drag does.
inline void SelectCells(QAbstractItemView& view, int top, int left,
                        int bottom, int right) {
  view.selectionModel()->select(
      QItemSelection(CellIndex(view, top, left),
                     CellIndex(view, bottom, right)),
      QItemSelectionModel::Select);
}

// Types `text` into a cell as a user does: the view's own editor opened on
// the cell, its text replaced and Enter pressed, so that the delegate hands
// the text to the model. False, with nothing typed, when the cell opens no
// editor (one the user cannot edit; the view then warns "edit: editing
// failed").
inline bool TypeInCell(QAbstractItemView& view, int row, int column,
                       const QString& text) {
  const QModelIndex index = CellIndex(view, row, column);
  view.setCurrentIndex(index);
  view.edit(index);
  auto* editor = qobject_cast<QLineEdit*>(view.indexWidget(index));
  if (!editor) return false;
  editor->selectAll();
  QTest::keyClicks(editor, text);
  QTest::keyClick(editor, Qt::Key_Return);
  // The delegate commits the text and closes its editor once the editor
  // has handled the key, from the event loop.
  return QTest::qWaitFor([&] { return !view.indexWidget(index); }, 5000);
}

// The column whose title reads `title`, a title on two lines read as one
// ("Metoda\nrozstrzygająca" as "Metoda rozstrzygająca"); -1 if none.
inline int ColumnTitled(const QAbstractItemView& table, const QString& title) {
  for (int column = 0; column < ColumnCount(table); ++column) {
    if (HeaderText(table, column).replace(QLatin1Char('\n'),
                                          QLatin1Char(' ')) == title) {
      return column;
    }
  }
  return -1;
}

// A number written with a point for its decimal mark: "0.25", "12.5".
inline const QRegularExpression& PointNumber() {
  static const QRegularExpression point(QStringLiteral("\\d\\.\\d"));
  return point;
}

// Where `table` holds a number with a point for its decimal mark (or, with
// `every_cell`, a cell never set): "MethodsTable row 3 column 5: 0.25";
// empty when nowhere.
inline QString CellWithPointNumber(const QAbstractItemView& table,
                                   bool every_cell = false) {
  for (int row = 0; row < RowCount(table); ++row) {
    for (int column = 0; column < ColumnCount(table); ++column) {
      const bool set = HasCell(table, row, column);
      if (!set && !every_cell) continue;
      const QString text = CellText(table, row, column);
      if (!set || text.contains(PointNumber())) {
        return QStringLiteral("%1 row %2 column %3: %4")
            .arg(table.objectName())
            .arg(row)
            .arg(column)
            .arg(set ? text : QStringLiteral("(no cell)"));
      }
    }
  }
  return QString();
}

}  // namespace tubalis::testing

#endif  // TUBALIS_TESTS_UI_UI_TEST_SUPPORT_H_
