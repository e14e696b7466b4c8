// The window with a vendor's tally: opened through the open button, the
// joints' own SMYS and MAOP, the diameter asked for, a refused report.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>
#include <cmath>

#include "assessment/pressure.h"
#include "ui/form1.h"
#include "ui/mask_edit.h"
#include "ui_test_support.h"

using tubalis::TForm1;
using namespace tubalis::testing;

namespace {

// The header has no "OD [mm]" column, so opening this file must ask for the diameter.
constexpr char kNoDiameter[] =
    "log dist. [m],event,WT [mm],depth [%],length [mm],width [mm]\r\n"
    "0.0,Girth Weld,8.0,,,\r\n"
    "10.0,Metal Loss,,20,100,50\r\n";

// Whether `a` and `b` overlap in the window's coordinates.
bool Overlap(const QWidget* a, const QWidget* b, const QWidget* window) {
  // The origins are mapped into the window and the sizes are kept. QRect::intersects is false for
  // rectangles that only share an edge, so adjacent controls do not count as overlapping.
  const QRect ra(a->mapTo(window, QPoint(0, 0)), a->size());
  const QRect rb(b->mapTo(window, QPoint(0, 0)), b->size());
  return ra.intersects(rb);
}

}  // namespace

class TallyFormTest : public QObject {
  Q_OBJECT

 private:
  // dir_ belongs to the test object and is not reset by init, so files from earlier tests stay.
  // The old target is removed first because QFile::copy does not overwrite. An empty string means
  // the copy failed.
  QString Copy(const QString& source, const QString& name) {
    const QString target = dir_.filePath(name);
    QFile::remove(target);
    if (!QFile::copy(source, target)) return QString();
    return target;
  }
  QString UsUnits() {
    return Copy(QStringLiteral(TUBALIS_TEST_DATA "/tally/us_units.csv"),
                QStringLiteral("us_units.csv"));
  }
  void Open(TForm1& form, const QString& path) {
    OpenThroughButton(form, dialogs_, path);
  }
  void Show(TForm1& form) { QVERIFY(ShowActive(form)); }

  QTemporaryDir dir_;
  FakeDialogs dialogs_;

 private slots:
  // QtTest calls init before each test function. The fake dialogs are reset so boxes and queued
  // answers from one test never reach the next.
  void init() { dialogs_ = FakeDialogs(); }

  // us_units.csv: 4 defects, diameter 20 in (508 mm), SMYS 52 000 and
  // 42 000 psi, MOP 1000, 1100 and 900 psi: both fields empty beside
  // their notes; the listings and charts are named from the stem.
  void OpensATallyWithItsJointsValues() {
    TForm1 form(&dialogs_);
    Show(form);
    const QString path = UsUnits();
    Open(form, path);
    QVERIFY(dialogs_.boxes.empty());
    QVERIFY(form.job().DataLoaded);
    QCOMPARE(form.job().DefectCount, 4);
    QCOMPARE(form.Label3->text(), QStringLiteral("us_units.csv"));
    QCOMPARE(form.Label4->text(), QStringLiteral("Wady odczytane z raportu: 4"));
    QCOMPARE(form.Label2->text(), QStringLiteral("508"));
    QVERIFY(!form.Label11->text().isEmpty());
    // The title ends with two blanks and the full path of the opened file.
    QVERIFY(form.windowTitle().endsWith(QStringLiteral("  ") + path));
    QVERIFY(!form.SmysNote->isHidden());
    QVERIFY(!form.MaopNote->isHidden());
    QCOMPARE(form.SmysNote->text(), QStringLiteral("wg odcinków"));
    QVERIFY(form.Label8->isHidden());
    QVERIFY(form.Label6->isHidden());
    // Both fields hold no digit: the per-joint values are shown only through the notes, while
    // UseJointSmys and UseJointMaop are set.
    QVERIFY(!HasDigit(form.MaskEdit2->Text()));
    QVERIFY(!HasDigit(form.MaskEdit1->Text()));
    QVERIFY(form.job().UseJointSmys);
    QVERIFY(form.job().UseJointMaop);
    // The notes stay inside their group and clear of every other control.
    for (QLabel* note : {form.SmysNote, form.MaopNote}) {
      QVERIFY(form.GroupBox1->rect().contains(note->geometry()));
      for (QWidget* other :
           {static_cast<QWidget*>(form.MaskEdit1),
            static_cast<QWidget*>(form.MaskEdit2),
            static_cast<QWidget*>(form.Label5),
            static_cast<QWidget*>(form.Label7),
            static_cast<QWidget*>(form.Button1)}) {
        QVERIFY2(!Overlap(note, other, &form), qPrintable(other->objectName()));
      }
    }
    QVERIFY(!Overlap(form.SmysNote, form.MaopNote, &form));
    // The exact sizes are checked only at 96 logical DPI, where no scaling applies. Here the
    // window goes from 756 by 65 to 756 by 506 after computing.
    if (form.screen()->logicalDotsPerInch() == 96) {
      QCOMPARE(form.size(), QSize(756, 65));
    }
    ClickCompute(form);
    QVERIFY(dialogs_.boxes.empty());
    if (form.screen()->logicalDotsPerInch() == 96) {
      QCOMPARE(form.size(), QSize(756, 506));
    }
    // The four outputs take the tally's stem "us_units" instead of "rura".
    for (const char* name :
         {"us_units.wyn", "us_units.tab", "us_units1.wmf", "us_units2.wmf"}) {
      QVERIFY2(QFileInfo(dir_.filePath(QLatin1String(name))).size() > 0, name);
    }
  }

  // A value put into the field applies to every defect; the note goes.
  void TypedSmysAndMaopApplyToEveryDefect() {
    TForm1 form(&dialogs_);
    Show(form);
    Open(form, UsUnits());
    // A typed SMYS turns off the joints' SMYS and hides its note. DefectSmys then gives 415.0 for
    // each defect. The MAOP note stays until the MAOP field is typed too.
    form.MaskEdit2->SetText(QStringLiteral("415,0"));
    QVERIFY(dialogs_.boxes.empty());
    QVERIFY(!form.job().UseJointSmys);
    QVERIFY(form.SmysNote->isHidden());
    QVERIFY(!form.Label8->isHidden());
    for (int i = 1; i <= form.job().DefectCount; ++i) {
      QCOMPARE(tubalis::DefectSmys(form.job(), form.job().Defects[i]), 415.0);
    }
    QVERIFY(!form.MaopNote->isHidden());  // MAOP still the joints'
    form.MaskEdit1->SetText(QStringLiteral(" 5,0"));
    QVERIFY(!form.job().UseJointMaop);
    QVERIFY(form.MaopNote->isHidden());
    for (int i = 1; i <= form.job().DefectCount; ++i) {
      QCOMPARE(tubalis::DefectMaop(form.job(), form.job().Defects[i]), 5.0);
    }
    QVERIFY(dialogs_.boxes.empty());
  }

  // Every joint at 70.7 bar: 7.07 MPa, which the field's one decimal cannot
  // hold. It is not rounded to "7,1": the field stays empty beside the
  // note, whose tooltip names the value the defects are assessed with.
  void AJointsMaopTheFieldCannotHoldIsNotRoundedIntoIt() {
    TForm1 form(&dialogs_);
    Show(form);
    const QString path = dir_.filePath(QStringLiteral("bar.csv"));
    // The file is separated by semicolons and uses a decimal comma. The MAOP of 70,7 bar converts
    // to 7,07 MPa, a value the field's single decimal cannot show.
    WriteFile(path,
              "log dist. [m];event;J. no.;WT [mm];depth [mm];length [mm];"
              "width [mm];MAOP [bar];SMYS [MPa];OD [mm]\r\n"
              "0,0;Girth Weld;10;8,7;;;;70,7;448;508\r\n"
              "1,0;Metal Loss;10;;2,0;100;25;;;\r\n"
              "12,0;Girth Weld;20;8,7;;;;70,7;448;508\r\n"
              "13,0;Metal Loss;20;;3,0;100;25;;;\r\n");
    Open(form, path);
    QVERIFY(dialogs_.boxes.empty());
    QVERIFY(!HasDigit(form.MaskEdit1->Text()));
    QVERIFY(!form.MaopNote->isHidden());
    QVERIFY(form.Label6->isHidden());
    QCOMPARE(form.MaopNote->toolTip(), QStringLiteral("MAOP z raportu: 7,07 MPa"));
    QVERIFY(form.job().UseJointMaop);
    for (int i = 1; i <= form.job().DefectCount; ++i) {
      // The defects are assessed with 7.07 itself, within 1e-12, not with a value rounded for the
      // field.
      QVERIFY(std::abs(tubalis::DefectMaop(form.job(), form.job().Defects[i]) - 7.07) < 1e-12);
    }
    // SMYS 448 fits its field and shows, with no note.
    QCOMPARE(form.MaskEdit2->Text(), QStringLiteral("448,0"));
    QVERIFY(form.SmysNote->isHidden());
    ClickCompute(form);
    QVERIFY(dialogs_.boxes.empty());
    // Computing does not write the joints' MAOP into the field either.
    QVERIFY(!HasDigit(form.MaskEdit1->Text()));
  }

  void MissingDiameterIsAskedFor() {
    TForm1 form(&dialogs_);
    Show(form);
    const QString path = WriteFile(dir_.filePath(QStringLiteral("bez.csv")),
                                   kNoDiameter);
    // The queued answer is taken when the tally turns out to have no diameter. diameter_asked_for
    // records the file name each time the question is put.
    dialogs_.diameters.push_back(406.4);
    Open(form, path);
    QCOMPARE(dialogs_.diameter_asked_for, QStringList{QStringLiteral("bez.csv")});
    QVERIFY(dialogs_.boxes.empty());
    QVERIFY(form.job().DataLoaded);
    QCOMPARE(form.job().Diameter, 406.4);
    QCOMPARE(form.Label2->text(), QStringLiteral("406,4"));
    // No SMYS in the report: the field's 360 applies, shown as it was.
    QVERIFY(form.SmysNote->isHidden());
    QCOMPARE(form.MaskEdit2->Text(), QStringLiteral("360,0"));
    // Cancelled: not loaded, as a failed load.
    dialogs_.diameters.push_back(std::nullopt);
    Open(form, path);
    QCOMPARE(dialogs_.diameter_asked_for.size(), 2);
    QVERIFY(!form.job().DataLoaded);
    QVERIFY(dialogs_.boxes.empty());
  }

  void RefusedTallyShowsTheReadersSentence() {
    TForm1 form(&dialogs_);
    Show(form);
    // The depth "2x" is on the file's third line, counting the header as 1, in column 4 counting
    // from 1. The refusal must name that place and the path.
    const QString path = WriteFile(
        dir_.filePath(QStringLiteral("zly.csv")),
        "log dist. [m],event,WT [mm],depth [%],length [mm],width [mm],OD [mm]\r\n"
        "0.0,Girth Weld,8.0,,,,508\r\n"
        "10.0,Metal Loss,,2x,100,50,\r\n");
    Open(form, path);
    QVERIFY(!form.job().DataLoaded);
    QCOMPARE(dialogs_.boxes.size(), size_t{1});
    QCOMPARE(dialogs_.boxes[0].caption, QStringLiteral("błąd pliku danych"));
    QVERIFY2(dialogs_.boxes[0].text.contains(path), qPrintable(dialogs_.boxes[0].text));
    QVERIFY2(dialogs_.boxes[0].text.contains(QStringLiteral("wiersz 3, kolumna 4")),
             qPrintable(dialogs_.boxes[0].text));
    // A refused file writes no listing.
    QVERIFY(!QFileInfo::exists(dir_.filePath(QStringLiteral("zly.wyn"))));
  }

  // A tolerance column without a unit: refused naming the plan's field;
  // once "Tolerancja [% ścianki]" holds a value the file opens, the column
  // left out with one warning.
  void AToleranceColumnWithoutUnitOpensOnceTheFieldHoldsAValue() {
    TForm1 form(&dialogs_);
    Show(form);
    const QString path = WriteFile(
        dir_.filePath(QStringLiteral("bez_jednostki.csv")),
        "log dist. [m],event,WT [mm],depth [%],length [mm],OD [mm],"
        "Tolerance\r\n"
        "0.0,Girth Weld,8.0,,,508,\r\n"
        "10.0,Metal Loss,,20,100,,10\r\n"
        "11.0,Metal Loss,,25,100,,10\r\n");
    // The header's seventh column "Tolerance" has no unit. With the plan field empty, the file is
    // refused and the message points to that field, not to a command-line option.
    Open(form, path);
    QVERIFY(!form.job().DataLoaded);
    QCOMPARE(dialogs_.boxes.size(), size_t{1});
    const QString refusal = dialogs_.boxes[0].text;
    QCOMPARE(dialogs_.boxes[0].caption, QStringLiteral("błąd pliku danych"));
    QVERIFY2(refusal.contains(QString::fromUtf8(
                 "kolumna 7 („Tolerance”): brak jednostki")),
             qPrintable(refusal));
    QVERIFY2(refusal.contains(QString::fromUtf8("„Tolerancja [% ścianki]”")),
             qPrintable(refusal));
    QVERIFY2(!refusal.contains(QStringLiteral("--tolerance")),
             qPrintable(refusal));

    // Not a number yet: still refused.
    auto* field = form.findChild<QLineEdit*>(QStringLiteral("PlanTolerance"));
    QVERIFY(field != nullptr);
    // Boxes accumulate within one test: the text "abc" gives a second refusal, and "12,5" gives a
    // third box, a warning.
    field->setText(QStringLiteral("abc"));
    Open(form, path);
    QVERIFY(!form.job().DataLoaded);
    QCOMPARE(dialogs_.boxes.size(), size_t{2});

    field->setText(QStringLiteral("12,5"));
    Open(form, path);
    QVERIFY(form.job().DataLoaded);
    QCOMPARE(form.job().DefectCount, 2);
    // With the field set, the tally's own tolerance column is dropped: the first defect has no
    // TallyTolerance.
    QVERIFY(!form.job().Defects[1].TallyTolerance);
    QCOMPARE(dialogs_.boxes.size(), size_t{3});
    QCOMPARE(dialogs_.boxes[2].caption, QString::fromUtf8("ostrzeżenie"));
    const QString warning = dialogs_.boxes[2].text;
    QVERIFY2(warning.startsWith(QStringLiteral("Plik ") + path +
                                QString::fromUtf8(", wiersz 1, kolumna 7 "
                                                  "(„Tolerance”): brak "
                                                  "jednostki")),
             qPrintable(warning));
    // The warning fits on one line. It starts with the file's path, then row 1, column 7, and the
    // header text.
    QVERIFY2(!warning.contains(QLatin1Char('\n')), qPrintable(warning));
  }

  // The previous run's tolerance column without a unit is left out, the
  // page "porównanie" saying so once above its summary.
  void APreviousRunsToleranceColumnWithoutUnitIsLeftOut() {
    TForm1 form(&dialogs_);
    Show(form);
    // Both runs share welds at 0, 12 and 24 m and a metal loss at 10 m. Only the previous run's
    // header carries the "Tolerance" column without a unit.
    const std::string weld_rows =
        "0.0,Girth Weld,8.0,,,508,\r\n"
        "12.0,Girth Weld,8.0,,,508,\r\n"
        "24.0,Girth Weld,8.0,,,508,\r\n";
    const QString previous = WriteFile(
        dir_.filePath(QStringLiteral("stary.csv")),
        "log dist. [m],event,WT [mm],depth [%],length [mm],OD [mm],"
        "Tolerance\r\n" +
            weld_rows + "10.0,Metal Loss,,20,100,,10\r\n");
    const QString current = WriteFile(
        dir_.filePath(QStringLiteral("nowy.csv")),
        "log dist. [m],event,WT [mm],depth [%],length [mm],OD [mm],"
        "Uwagi\r\n" +
            weld_rows + "10.0,Metal Loss,,25,100,,\r\n");
    Open(form, current);
    QVERIFY(form.job().DataLoaded);
    // A comparison is made only after the current file has been computed. The years field is set
    // to 4 and the previous file is queued before the choose button is clicked.
    ClickCompute(form);
    QVERIFY(dialogs_.boxes.empty());
    form.findChild<QLineEdit*>(QStringLiteral("ComparisonYears"))
        ->setText(QStringLiteral("4"));
    dialogs_.previous_runs.push_back(previous);
    form.findChild<QPushButton*>(QStringLiteral("ComparisonChoose"))->click();
    Settle(form);
    QVERIFY(dialogs_.boxes.empty());
    const QString message =
        form.findChild<QLabel*>(QStringLiteral("ComparisonMessage"))->text();
    QVERIFY2(message.startsWith(QString::fromUtf8("Ostrzeżenie: Plik ") +
                                previous),
             qPrintable(message));
    // The warning about the left-out column starts the message, and the prefix "Ostrzeżenie:"
    // appears exactly once.
    QCOMPARE(message.count(QString::fromUtf8("Ostrzeżenie:")), 1);
    QVERIFY2(message.contains(QString::fromUtf8(
                 "tolerancji poprzedniego przebiegu się nie używa")),
             qPrintable(message));
  }
};

QTEST_MAIN(TallyFormTest)
#include "tally_form_test.moc"
