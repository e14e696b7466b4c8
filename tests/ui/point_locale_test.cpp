// The window in a locale whose decimal separator is a point (LC_ALL=C, set
// before the application reads the locale): masks, the SMYS field's start,
// the labels, MAOP and the table all use the point.
#include <QApplication>
#include <QLabel>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include "ui/form1.h"
#include "ui/mask_edit.h"
#include "ui/string_grid.h"
#include "ui_test_support.h"

using tubalis::TDefect;
using tubalis::TForm1;
using namespace tubalis::testing;

// Runs in the C locale, so every decimal mark the window shows must be a point, and a comma is no
// longer a digit separator the masks accept.
class PointLocaleTest : public QObject {
  Q_OBJECT

 private slots:
  void FieldsAndLabelsUseThePoint() {
    FakeDialogs dialogs;
    TForm1 form(&dialogs);
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    // main sets LC_ALL before the application starts, so the form already finds the point here.
    QCOMPARE(form.LocaleSeparator(), '.');
    QCOMPARE(form.MaskEdit1->EditMask(), QStringLiteral("!90.0;1;_"));
    QCOMPARE(form.MaskEdit2->EditMask(), QStringLiteral("990.9;1; "));
    // The SMYS field starts as "360.0", formatted with the point.
    QCOMPARE(form.MaskEdit2->Text(), QStringLiteral("360.0"));
    // The job takes its value from the field's text after it was formatted, so a wrong separator
    // would break this value.
    QCOMPARE(form.job().Smys, 360.0);  // the reformatted text was read

    QTemporaryDir dir;
    // The queued answer is the path the fake open dialog returns when ClickOpen asks for a file.
    dialogs.answers.push_back(WriteFile(dir.filePath(QStringLiteral("k.txt")),
                                        FileWithWall("500", "8.1")));
    ClickOpen(form);
    QCOMPARE(form.Label11->text(), QStringLiteral("8.4"));
    QCOMPARE(form.MaskEdit1->Text(), QStringLiteral(" 8.4"));
    form.MaskEdit1->setFocus();
    QTest::keyClick(form.MaskEdit1, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(form.MaskEdit1, QStringLiteral("5.5"));
    QCOMPARE(form.job().Maop, 5.5);
    // A comma is not a digit separator here: the mask rejects it with one beep and no message box.
    QTest::keyClicks(form.MaskEdit1, QStringLiteral(","));  // not a digit
    QCOMPARE(dialogs.beeps, 1);
    QVERIFY(dialogs.boxes.empty());
  }

  void TableGroupsThousandsWithAComma() {
    FakeDialogs dialogs;
    TForm1 form(&dialogs);
    form.job().DefectCount = 1;
    form.job().Defects[1] = TDefect{7, 1234.5, " z", 3.5,   150, 0, 40,
                                    4, 12.7,   6.99, 0.998, 0,   0, true};
    form.FillResultGrid();
    // In the C locale, thousands are grouped with a comma and decimals use a point, right-padded
    // to the column's width.
    QCOMPARE(form.StringGrid1->Cell(1, 1), QStringLiteral("         1,234.50"));
    QCOMPARE(form.StringGrid1->Cell(3, 1), QStringLiteral("   3.5"));
    QCOMPARE(form.StringGrid1->Cell(9, 1), QStringLiteral("0.998"));
  }
};

int main(int argc, char* argv[]) {
  // This has to happen before QApplication reads the locale, so main is written out by hand.
  qputenv("LC_ALL", "C");
  QApplication application(argc, argv);
  PointLocaleTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "point_locale_test.moc"
