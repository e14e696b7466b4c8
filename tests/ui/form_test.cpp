// The main window driven as the user drives it, in a Polish locale (decimal
// comma): opening files, SMYS and MAOP edits, the cancel and reading-failure
// boxes and the default error report.
#include <QAbstractButton>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>
#include <algorithm>

#include "ui/form1.h"
#include "ui/mask_edit.h"
#include "ui_test_support.h"

using tubalis::TForm1;
using tubalis::TMaskEdit;
using namespace tubalis::testing;

namespace {

// The window's own controls: the named ones, not Qt's inner parts of a
// control (a tab widget's tab bar, a grid's viewport).
bool IsControl(const QWidget* widget) {
  // Only named objects count as controls. Unnamed widgets and the parts Qt names with the "qt_"
  // prefix are left out of every layout check.
  const QString name = widget->objectName();
  return !name.isEmpty() && !name.startsWith(QLatin1String("qt_"));
}

// The control or the window a control stands in.
QWidget* Frame(const QWidget* control, QWidget* window) {
  // The walk goes up the parents, skipping unnamed and internal widgets, until it reaches a named
  // control or the window itself.
  QWidget* parent = control->parentWidget();
  while (parent != window && !IsControl(parent)) {
    parent = parent->parentWidget();
  }
  return parent;
}

QRect InWindow(const QWidget* widget, const QWidget* window) {
  // The widget's top-left corner is mapped into window coordinates and its size is kept, so that
  // widgets nested at different depths can be compared as rectangles.
  return QRect(widget->mapTo(window, QPoint(0, 0)), widget->size());
}

QString Where(const QWidget* widget, const QWidget* window) {
  // The failure text reads "name at x,y wxh", in window coordinates.
  const QRect r = InWindow(widget, window);
  return QStringLiteral("%1 at %2,%3 %4x%5")
      .arg(widget->objectName())
      .arg(r.x())
      .arg(r.y())
      .arg(r.width())
      .arg(r.height());
}

// Every shown control lies inside the window and inside the frame it
// stands in (a group box, a page); no two controls without controls of
// their own overlap anywhere in the window (the fields laid over their
// group box cover none of its labels); frames in the same frame do not
// overlap each other.
void ExpectTidyLayout(TForm1& form) {
  // Only widgets visible relative to the form are taken, so the controls of pages that are not
  // current are left out, and each page is checked when it is made current.
  QList<QWidget*> shown;
  for (QWidget* widget : form.findChildren<QWidget*>()) {
    if (IsControl(widget) && widget->isVisibleTo(&form)) shown << widget;
  }
  // Requiring more than ten controls keeps the check from passing on an almost empty list.
  QVERIFY(shown.size() > 10);
  QList<QWidget*> leaves;
  QList<QWidget*> frames;
  for (QWidget* control : shown) {
    QWidget* frame = Frame(control, &form);
    // When the frame is the window, its own rect() is used, because it already starts at 0,0 in
    // window coordinates.
    const QRect outer = frame == &form ? form.rect() : InWindow(frame, &form);
    QVERIFY2(form.rect().contains(InWindow(control, &form)),
             qPrintable(Where(control, &form)));
    QVERIFY2(outer.contains(InWindow(control, &form)),
             qPrintable(Where(control, &form) + QStringLiteral(" in ") +
                        frame->objectName()));
    // A control that some other shown control names as its frame is sorted into frames, and every
    // other control into leaves.
    const bool has_controls = std::any_of(
        shown.begin(), shown.end(),
        [&](QWidget* other) { return Frame(other, &form) == control; });
    (has_controls ? frames : leaves) << control;
  }
  // The check is pairwise over all i<j. With same_frame_only, only pairs standing in the same
  // frame are compared, because a frame nested in another frame always lies inside it.
  const auto expect_apart = [&form](const QList<QWidget*>& controls,
                                    bool same_frame_only) {
    for (int i = 0; i < controls.size(); ++i) {
      for (int j = i + 1; j < controls.size(); ++j) {
        if (same_frame_only &&
            Frame(controls[i], &form) != Frame(controls[j], &form)) {
          continue;
        }
        QVERIFY2(
            !InWindow(controls[i], &form)
                 .intersects(InWindow(controls[j], &form)),
            qPrintable(Where(controls[i], &form) + QStringLiteral(" and ") +
                       Where(controls[j], &form)));
      }
    }
  };
  // Leaves are compared across the whole window, while frames are compared only with their
  // siblings.
  expect_apart(leaves, false);
  expect_apart(frames, true);
}

}  // namespace

// The four result pages, then the methods, the repair plan and the
// comparison with the previous run.
constexpr const char* kPageNames[] = {
    "liczby", "wady krótkie", "wady długie", "zapisane",
    "metody", "plan napraw",  "porównanie", "weryfikacja"};
// The count comes from the names array, so adding a page name changes the expected number of pages
// too.
constexpr int kPageCount = static_cast<int>(std::size(kPageNames));

// Every slot builds its own TForm1 on the shared dialogs_, which init() resets before each slot,
// so boxes from one slot never count in the next.
class FormTest : public QObject {
  Q_OBJECT

 private:
  QString File(const char* name, const std::string& bytes) {
    // The file is written into the temporary directory and its path is returned.
    return WriteFile(dir_.filePath(QString::fromLatin1(name)), bytes);
  }
  // Shows the window and opens `path` through the open button.
  void Open(TForm1& form, const QString& path) {
    OpenThroughButton(form, dialogs_, path);
  }
  // A failing QVERIFY returns only from this helper, so the calling slot goes on after it.
  void Show(TForm1& form) { QVERIFY(ShowActive(form)); }
  // Replaces the whole MAOP field by typing, as a user selecting it first.
  void TypeMaop(TForm1& form, const QString& keys) {
    // Ctrl+A selects the whole mask, so the typed keys replace everything in it rather than
    // inserting at the cursor.
    form.MaskEdit1->setFocus();
    QTest::keyClick(form.MaskEdit1, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(form.MaskEdit1, keys);
  }

  // This directory lives as long as the test object, so files from all slots share it.
  QTemporaryDir dir_;
  FakeDialogs dialogs_;

 private slots:
  // Runs before each slot and empties the recorded boxes, answers and file choices.
  void init() { dialogs_ = FakeDialogs(); }

  void StartsWithEmptyJobAndTopStripOnly() {
    TForm1 form(&dialogs_);
    Show(form);
    QCOMPARE(form.windowTitle(), QStringLiteral("TUBALIS"));
    QVERIFY(form.PageControl1->isHidden());
    QCOMPARE(form.PageControl1->currentWidget(), form.TabSheet1);
    QCOMPARE(form.MaskEdit2->Text(), QStringLiteral("360,0"));
    // Text() gives blanks where the focused field's text() shows placeholders, which is why the
    // two reads differ.
    QCOMPARE(form.MaskEdit1->Text(), QStringLiteral("  , "));
    QCOMPARE(form.MaskEdit1->text(), QStringLiteral(" _,_"));  // has focus
    QCOMPARE(QApplication::focusWidget(), form.MaskEdit1);
    QVERIFY(form.Label3->text().isEmpty());
    QVERIFY(form.Label11->text().isEmpty());
    QVERIFY(!form.job().DataLoaded);
    const Qt::WindowFlags flags = form.windowFlags();
    QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    // Equal minimum and maximum sizes mean the window cannot be resized.
    QCOMPARE(form.minimumSize(), form.maximumSize());
    QCOMPARE(form.SpeedButton1->focusPolicy(), Qt::NoFocus);
    QVERIFY(!form.SpeedButton1->icon().isNull());
    QVERIFY(!form.windowIcon().isNull());
    QVERIFY(dialogs_.boxes.empty());
  }

  // The window as the user sees it at 96 pixels per inch: the top strip
  // alone at start, the result pages below it after computing. In each
  // state (and on each page) every control lies inside the window and
  // inside the frame it stands in, no two controls overlap and no two
  // frames side by side overlap. The screenshot test shows the look.
  void WindowSizesAndNoControlCoversAnother() {
    TForm1 form(&dialogs_);
    Show(form);
    // The sizes below hold only at 96 dpi, so the slot is skipped on any other screen.
    if (form.screen()->logicalDotsPerInch() != 96) {
      QSKIP("The window's sizes are given at 96 pixels per inch.");
    }
    // At start only the top strip shows, 756x65. After computing, the pages below it bring the
    // height to 506.
    QCOMPARE(form.size(), QSize(756, 65));
    ExpectTidyLayout(form);
    // A failure inside ExpectTidyLayout returns only from that function, so the slot has to check
    // for it and stop here.
    if (QTest::currentTestFailed()) return;

    Open(form, File("uklad.txt", FileWithWall("500", "8.1")));
    QVERIFY(dialogs_.boxes.empty());
    // Loading a file alone does not grow the window; only computing does.
    QCOMPARE(form.size(), QSize(756, 65));
    ClickCompute(form);
    QVERIFY(dialogs_.boxes.empty());
    QCOMPARE(form.size(), QSize(756, 506));
    for (int page = 0; page < form.PageControl1->count(); ++page) {
      // Each page is made current and the pending events are processed, so its layout has settled
      // before it is checked.
      form.PageControl1->setCurrentIndex(page);
      QCoreApplication::processEvents();
      ExpectTidyLayout(form);
      if (QTest::currentTestFailed()) return;
    }
  }

  // Each row is a control's object name and the text it must show. Labels with empty text are
  // filled only once a file is opened.
  void ControlsShowTheirTexts_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("text");
    const struct {
      const char* name;
      const char* text;
    } rows[] = {
        {"GroupBox2", "z pliku danych"},
        {"Label1", "średnica rurociągu"},
        {"Label9", "[mm]"},
        {"Label10", "ciśnienie projektowe rurociągu"},
        {"Label12", "[MPa]"},
        {"GroupBox1", "niezbędne dodatkowe dane"},
        {"Label5", "Ciśnienie operacyjne"},
        {"Label6", "[MPa]"},
        {"Label7", "Granica plastyczności"},
        {"Label8", "[MPa]"},
        {"Button1", "Obliczenia"},
        {"SpeedButton1", ""},
        {"Label3", ""},
        {"Label4", ""},
        {"Label2", ""},
        {"Label11", ""},
    };
    for (const auto& row : rows) {
      QTest::newRow(row.name)
          << QString::fromLatin1(row.name) << QString::fromUtf8(row.text);
    }
  }

  void ControlsShowTheirTexts() {
    QFETCH(QString, control);
    QFETCH(QString, text);
    TForm1 form(&dialogs_);
    // The text is read according to whether the widget is a label, a group box or a button; a
    // widget of any other type leaves it empty.
    QWidget* widget = form.findChild<QWidget*>(control);
    QVERIFY(widget);
    QString shown;
    if (auto* label = qobject_cast<QLabel*>(widget)) shown = label->text();
    if (auto* box = qobject_cast<QGroupBox*>(widget)) shown = box->title();
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
      shown = button->text();
    }
    QCOMPARE(shown, text);
  }

  void PagesShowTheirNames_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("name");
    for (int i = 0; i < kPageCount; ++i) {
      const QString name = QString::fromUtf8(kPageNames[i]);
      QTest::newRow(kPageNames[i]) << i << name;
    }
  }

  void PagesShowTheirNames() {
    QFETCH(int, index);
    QFETCH(QString, name);
    TForm1 form(&dialogs_);
    // Comparing the count against the array makes an extra or missing page fail as well.
    QCOMPARE(form.PageControl1->count(), kPageCount);
    QCOMPARE(form.PageControl1->tabText(index), name);
  }

  void KeyboardOrderRunsMaopComputeSmysPages() {
    TForm1 form(&dialogs_);
    // Tab runs from the MAOP field to the compute button, then to the SMYS field, then to the
    // pages.
    QCOMPARE(form.MaskEdit1->nextInFocusChain(), form.Button1);
    QCOMPARE(form.Button1->nextInFocusChain(), form.MaskEdit2);
    QCOMPARE(form.MaskEdit2->nextInFocusChain(), form.PageControl1);
  }

  void MemoHoldsTheSevenLines() {
    TForm1 form(&dialogs_);
    // Only the first, third, fourth and last of the seven lines are checked, and the fourth only
    // at its two ends.
    QVERIFY(form.Memo2->isReadOnly());
    const QStringList lines =
        form.Memo2->toPlainText().split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 7);
    QCOMPARE(
        lines[0],
        QStringLiteral("Liczby zostały także zapisane w plikach tekstowych:"));
    QCOMPARE(lines[2],
             QStringLiteral("    *.tab - sformatowany tabulatorami do "
                            "otwierania Wordem i zamiany na tabelę."));
    QVERIFY(lines[3].startsWith(
        QStringLiteral("Wykresy zostały zapisane jako rysunki wektorowe")));
    QVERIFY(lines[3].endsWith(QStringLiteral("poszcz. elementów, ")));
    QCOMPARE(lines[6],
             QStringLiteral("   *2.wmf - plik rysunku z wadami długimi"));
  }

  void OpenShowsFileDataAndWholeDesignPressure() {
    TForm1 form(&dialogs_);
    Show(form);
    const QString path = File("osiem.txt", FileWithWall("500", "7.7"));
    Open(form, path);
    QVERIFY(dialogs_.boxes.empty());
    QVERIFY(form.job().DataLoaded);
    QCOMPARE(form.Label3->text(), QStringLiteral("Gazociąg DN500"));
    QCOMPARE(form.Label4->text(), QStringLiteral("odcinek A-B"));
    QCOMPARE(form.Label2->text(), QStringLiteral("500"));
    // The design pressure below ten is shown whole as "8", while the two-place field shows it as "
    // 8,0" with a leading blank.
    QCOMPARE(form.Label11->text(), QStringLiteral("8"));
    QCOMPARE(form.MaskEdit1->Text(), QStringLiteral(" 8,0"));
    QCOMPARE(form.job().Smys, 360.0);
    QCOMPARE(form.job().DesignPressure, 8.0);
    QCOMPARE(form.job().Maop, 8.0);
    // The title is "TUBALIS" followed by two spaces and the opened file's path.
    QCOMPARE(form.windowTitle(), QStringLiteral("TUBALIS  ") + path);
  }

  void DesignPressureOfTenOrMoreFillsBothPlaces() {
    TForm1 form(&dialogs_);
    Show(form);
    Open(form, File("jedenascie.txt", FileWithWall("350", "7.7")));
    // A pressure of ten or more fills both digit places, so the label and the field show the same
    // "11,4".
    QCOMPARE(form.Label11->text(), QStringLiteral("11,4"));
    QCOMPARE(form.MaskEdit1->Text(), QStringLiteral("11,4"));
    QCOMPARE(form.job().Maop, 11.4);
  }

  void MaopAboveDesignPressureIsLoweredToIt() {
    TForm1 form(&dialogs_);
    Show(form);
    Open(form, File("a.txt", FileWithWall("500", "8.1")));
    QCOMPARE(form.MaskEdit1->Text(), QStringLiteral(" 8,4"));
    // A MAOP above the design pressure of 8,4 is set back to 8,4, both in the field and in the
    // job. A lower value such as 5,0 is kept.
    TypeMaop(form, QStringLiteral("9,9"));
    QCOMPARE(form.MaskEdit1->Text(), QStringLiteral(" 8,4"));
    QCOMPARE(form.job().Maop, 8.4);
    TypeMaop(form, QStringLiteral("5,0"));
    QCOMPARE(form.MaskEdit1->Text(), QStringLiteral(" 5,0"));
    QCOMPARE(form.job().Maop, 5.0);
    TypeMaop(form, QStringLiteral("12,5"));  // two places, above 8,4
    QCOMPARE(form.MaskEdit1->Text(), QStringLiteral(" 8,4"));
    QCOMPARE(form.job().Maop, 8.4);
    QVERIFY(dialogs_.boxes.empty());
  }

  void MaopOfTenOrMoreCanBeTypedDigitByDigit() {
    TForm1 form(&dialogs_);
    Show(form);
    Open(form, File("b.txt", FileWithWall("350", "7.7")));
    // The value 10,5 is accepted because this file's design pressure is 11,4.
    TypeMaop(form, QStringLiteral("10,5"));
    QCOMPARE(form.MaskEdit1->Text(), QStringLiteral("10,5"));
    QCOMPARE(form.job().Maop, 10.5);
    form.Button1->setFocus();  // leaving a complete field reports nothing
    QCoreApplication::processEvents();
    QVERIFY(dialogs_.boxes.empty());
  }

  void EscapeAfterALoadReturnsToTheDesignPressure() {
    // The MAOP field has the focus from the start and keeps it while the
    // folder button loads a file: the loaded pressure, not the empty field
    // of the start, is what Escape returns to.
    TForm1 form(&dialogs_);
    Show(form);
    QCOMPARE(QApplication::focusWidget(), form.MaskEdit1);
    Open(form, File("esc.txt", FileWithWall("500", "8.1")));
    QCOMPARE(form.MaskEdit1->Text(), QStringLiteral(" 8,4"));
    // After selecting all and typing "5", the MAOP is already 5.0, and Escape then brings back the
    // loaded " 8,4".
    QTest::keyClick(form.MaskEdit1, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(form.MaskEdit1, QStringLiteral("5"));
    QCOMPARE(form.job().Maop, 5.0);
    QTest::keyClick(form.MaskEdit1, Qt::Key_Escape);
    QCOMPARE(form.MaskEdit1->Text(), QStringLiteral(" 8,4"));
    QCOMPARE(form.job().Maop, 8.4);
    QVERIFY(dialogs_.boxes.empty());
  }

  void SmysChangeDerivesPressureAgainAndResetsMaop() {
    TForm1 form(&dialogs_);
    Show(form);
    Open(form, File("c.txt", FileWithWall("500", "8.1")));
    // The MAOP typed here is lost when the SMYS changes, because the MAOP is reset to the newly
    // derived design pressure.
    TypeMaop(form, QStringLiteral("5,0"));
    QCOMPARE(form.job().Maop, 5.0);
    form.MaskEdit2->setFocus();
    QTest::keyClick(form.MaskEdit2, Qt::Key_Home);
    // Pressing 4 at Home overtypes the first digit, so 360,0 becomes 460,0 and the MAOP is derived
    // again right away as 10,7. The next key then makes it 400,0, which gives 9,3.
    QTest::keyClick(form.MaskEdit2, Qt::Key_4);  // 460,0 -> 10,7 on the way
    QCOMPARE(form.MaskEdit1->Text(), QStringLiteral("10,7"));
    QTest::keyClick(form.MaskEdit2, Qt::Key_0);  // 400,0
    QCOMPARE(form.MaskEdit2->Text(), QStringLiteral("400,0"));
    QCOMPARE(form.job().Smys, 400.0);
    QCOMPARE(form.Label11->text(), QStringLiteral("9,3"));
    QCOMPARE(form.MaskEdit1->Text(), QStringLiteral(" 9,3"));
    QCOMPARE(form.job().DesignPressure, 9.3);
    QCOMPARE(form.job().Maop, 9.3);
    QVERIFY(dialogs_.boxes.empty());
  }

  void MaopTypedBeforeLoadChangesNothingUntilTheLoad() {
    TForm1 form(&dialogs_);
    Show(form);
    // Before any file is loaded, typing changes only the field: the job's MAOP stays 0.0, and the
    // load then overwrites the field with its own pressure.
    TypeMaop(form, QStringLiteral("5,0"));
    QCOMPARE(form.MaskEdit1->Text(), QStringLiteral(" 5,0"));
    QCOMPARE(form.job().Maop, 0.0);
    Open(form, File("d.txt", FileWithWall("500", "8.1")));
    QCOMPARE(form.MaskEdit1->Text(), QStringLiteral(" 8,4"));
    QCOMPARE(form.job().Maop, 8.4);
  }

  void EmptiedSmysReadsAsZero() {
    TForm1 form(&dialogs_);
    Show(form);
    Open(form, File("e.txt", FileWithWall("500", "8.1")));
    form.MaskEdit2->setFocus();
    // Deleting the whole selection leaves "   , ", which reads as zero. The design pressure then
    // shows as "0" and the MAOP as " 0,0".
    QTest::keyClick(form.MaskEdit2, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(form.MaskEdit2, Qt::Key_Delete);
    QCOMPARE(form.MaskEdit2->Text(), QStringLiteral("   , "));
    QCOMPARE(form.job().Smys, 0.0);
    QCOMPARE(form.job().DesignPressure, 0.0);
    QCOMPARE(form.Label11->text(), QStringLiteral("0"));
    QCOMPARE(form.MaskEdit1->Text(), QStringLiteral(" 0,0"));
    QCOMPARE(form.job().Maop, 0.0);
    QVERIFY(dialogs_.boxes.empty());
  }

  void UnreadableSmysKeepsItsValueAndIsReported() {
    TForm1 form(&dialogs_);
    Show(form);
    Open(form, File("f.txt", FileWithWall("500", "8.1")));
    form.MaskEdit2->setFocus();
    QTest::keyClick(form.MaskEdit2, Qt::Key_Home);
    // Home, two Right keys and Delete blank the third character, giving "36 ,0", which the reader
    // refuses. The SMYS keeps 360, and the box quotes the text followed by a full stop.
    QTest::keyClick(form.MaskEdit2, Qt::Key_Right);
    QTest::keyClick(form.MaskEdit2, Qt::Key_Right);
    QTest::keyClick(form.MaskEdit2, Qt::Key_Delete);  // "36 ,0"
    QCOMPARE(form.MaskEdit2->Text(), QStringLiteral("36 ,0"));
    QCOMPARE(form.job().Smys, 360.0);
    QCOMPARE(form.Label11->text(), QStringLiteral("8,4"));
    QCOMPARE(dialogs_.boxes.size(), size_t{1});
    QCOMPARE(dialogs_.boxes[0].caption, QStringLiteral("TUBALIS"));
    QCOMPARE(dialogs_.boxes[0].text,
             QStringLiteral("'36 ,0' is not a valid floating point value."));
    QVERIFY(dialogs_.boxes[0].error_icon);

    // Opening now loads the job but stops at SMYS: nothing after it changes.
    const QString title = form.windowTitle();
    // The second open loads the new diameter but stops at the unreadable SMYS, so the design
    // pressure and the title keep their old values and a second box is shown.
    Open(form, File("g.txt", FileWithWall("350", "7.7")));
    QVERIFY(form.job().DataLoaded);
    QCOMPARE(form.Label2->text(), QStringLiteral("350"));
    QCOMPARE(form.Label11->text(), QStringLiteral("8,4"));
    QCOMPARE(form.job().DesignPressure, 8.4);
    QCOMPARE(form.windowTitle(), title);
    QCOMPARE(dialogs_.boxes.size(), size_t{2});
  }

  void TwoLoadsListBothPathsInTheCaption() {
    TForm1 form(&dialogs_);
    Show(form);
    const QString first = File("pierwszy.txt", FileWithWall("500", "8.1"));
    const QString second = File("drugi.txt", FileWithWall("500", "7.7"));
    Open(form, first);
    Open(form, second);
    // Every load adds its path to the title, two spaces after the one before.
    QCOMPARE(form.windowTitle(), QStringLiteral("TUBALIS  ") + first +
                                     QStringLiteral("  ") + second);
  }

  void CancelAfterLoadShowsBoxAndLeavesNoJob() {
    TForm1 form(&dialogs_);
    Show(form);
    const QString path = File("h.txt", FileWithWall("500", "8.1"));
    Open(form, path);
    // An empty answer stands for a cancelled file dialog. The job is then unloaded, but the labels
    // and the title still show the earlier file.
    dialogs_.answers.push_back(QString());
    ClickOpen(form);
    QCOMPARE(dialogs_.boxes.size(), size_t{1});
    QCOMPARE(dialogs_.boxes[0].caption, QStringLiteral("zły format danych"));
    QCOMPARE(dialogs_.boxes[0].text, QStringLiteral("popraw plik danych"));
    QVERIFY(!dialogs_.boxes[0].error_icon);
    QVERIFY(!form.job().DataLoaded);
    QCOMPARE(form.Label3->text(), QStringLiteral("Gazociąg DN500"));
    QCOMPARE(form.Label11->text(), QStringLiteral("8,4"));
    QCOMPARE(form.windowTitle(), QStringLiteral("TUBALIS  ") + path);

    // With no job loaded, computing writes no results file and does not show the pages.
    ClickCompute(form);  // nothing loaded: nothing written, nothing shown
    QVERIFY(!QFile::exists(dir_.filePath(QStringLiteral("h.wyn"))));
    QVERIFY(form.PageControl1->isHidden());
    QCOMPARE(dialogs_.boxes.size(), size_t{1});
  }

  void ReadingFailureShowsItsBoxAndWhatWasReadSoFar() {
    TForm1 form(&dialogs_);
    Show(form);
    Open(form, File("i.txt", FileWithWall("500", "8.1")));
    std::string bad = DataFileBytes(
        "610", {{1, "81.5", "3.5", "45.0", "20.0", "2,1", "8.1"}});
    // The section name is replaced with non-ASCII bytes so that its label can be checked after the
    // reading fails.
    bad.replace(bad.find("odcinek A-B"), 11, "odcinek \xA3-\xA5");
    Open(form, File("zly.txt", bad));
    QCOMPARE(dialogs_.boxes.size(), size_t{1});
    QCOMPARE(dialogs_.boxes[0].caption, QStringLiteral("błąd pliku danych"));
    QCOMPARE(dialogs_.boxes[0].text, QStringLiteral("popraw plik"));
    QVERIFY(!dialogs_.boxes[0].error_icon);
    QVERIFY(!form.job().DataLoaded);
    // The labels keep what was read before the failure, while the design pressure and the MAOP
    // stay those of the earlier file, whose path is the only one in the title.
    QCOMPARE(form.Label4->text(), QStringLiteral("odcinek Ł-Ą"));
    QCOMPARE(form.Label2->text(), QStringLiteral("610"));
    QCOMPARE(form.Label11->text(), QStringLiteral("8,4"));
    QCOMPARE(form.MaskEdit1->Text(), QStringLiteral(" 8,4"));
    QVERIFY(!form.windowTitle().contains(QStringLiteral("zly.txt")));
  }

  void ZeroDiameterIsAnArithmeticFailureAfterTheLoad() {
    TForm1 form(&dialogs_);
    Show(form);
    // A zero diameter still loads the job, but the computation after it reports an error box whose
    // text ends in a full stop, and the title and the design pressure label stay empty.
    Open(form, File("zero.txt", FileWithWall("0", "8.1")));
    QVERIFY(form.job().DataLoaded);
    QCOMPARE(dialogs_.boxes.size(), size_t{1});
    QCOMPARE(dialogs_.boxes[0].caption, QStringLiteral("TUBALIS"));
    QVERIFY(dialogs_.boxes[0].error_icon);
    QVERIFY(dialogs_.boxes[0].text.endsWith(QLatin1Char('.')));
    QCOMPARE(form.windowTitle(), QStringLiteral("TUBALIS"));
    QVERIFY(form.Label11->text().isEmpty());
  }

  void FileTextsAreShownAsPlainText() {
    TForm1 form(&dialogs_);
    Show(form);
    std::string bytes = FileWithWall("500", "8.1");
    // The line naming the pipeline is replaced with markup, and the label must show it literally
    // because its text format is plain.
    bytes.replace(bytes.find("Gazoci\xB9g DN500"), 15, "<b>DN500</b>");
    Open(form, File("html.txt", bytes));
    QCOMPARE(form.Label3->text(), QStringLiteral("<b>DN500</b>"));
    QCOMPARE(form.Label3->textFormat(), Qt::PlainText);
  }
};

// This main creates an application object, which the widgets built in these slots need.
QTEST_MAIN(FormTest)
#include "form_test.moc"
