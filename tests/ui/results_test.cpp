// The compute button: the order of its steps, where a failure stops it, the
// results table's texts with a decimal comma and a no-break space for
// thousands, and a look at the whole window after computing the example.
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QToolButton>
#include <QtTest>

#include "ui/form1.h"
#include "ui/image_view.h"
#include "ui/work_pool.h"
#include "ui/mask_edit.h"
#include "ui/string_grid.h"
#include "ui_test_support.h"

using tubalis::TDefect;
using tubalis::TForm1;
using tubalis::TImage;
using namespace tubalis::testing;

namespace {

int ColourCount(const QImage& image) {
  QSet<QRgb> colours;
  for (int y = 0; y < image.height(); y += 2) {
    for (int x = 0; x < image.width(); x += 2)
      colours.insert(image.pixel(x, y));
  }
  return colours.size();
}

// Only the cleared view: white inside a black one-pixel border.
bool IsClearedOnly(const QImage& image) {
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const bool edge =
          x == 0 || y == 0 || x == image.width() - 1 || y == image.height() - 1;
      if (image.pixel(x, y) != (edge ? qRgb(0, 0, 0) : qRgb(255, 255, 255))) {
        return false;
      }
    }
  }
  return true;
}

QByteArray Contents(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

class ResultsTest : public QObject {
  Q_OBJECT

 private:
  void Show(TForm1& form) { QVERIFY(ShowActive(form)); }
  // The bundled example copied into a fresh folder, opened in `form`.
  QString OpenExample(TForm1& form, QTemporaryDir& dir) {
    const QString path = CopyExample(dir);
    OpenThroughButton(form, dialogs_, path);
    return path;
  }
  QString In(const QTemporaryDir& dir, const char* name) {
    return dir.filePath(QString::fromLatin1(name));
  }

  FakeDialogs dialogs_;

 private slots:
  void init() { dialogs_ = FakeDialogs(); }

  void ComputeWritesEverythingAndShowsThePages() {
    QTemporaryDir dir;
    TForm1 form(&dialogs_);
    Show(form);
    OpenExample(form, dir);
    QVERIFY(form.job().DataLoaded);
    form.PageControl1->setCurrentIndex(2);  // the active page stays as it is
    ClickCompute(form);
    // On failure the message carries the first box's text, so a run that reports an error shows
    // why instead of only "false".
    QVERIFY2(dialogs_.boxes.empty(),
             qPrintable(dialogs_.boxes.empty() ? QString()
                                               : dialogs_.boxes[0].text));
    // All four outputs are named from the example's stem "rura"; a size above zero rules out both
    // a missing file and an empty one.
    for (const char* name :
         {"rura.wyn", "rura.tab", "rura1.wmf", "rura2.wmf"}) {
      QVERIFY2(QFileInfo(In(dir, name)).size() > 0, name);
    }
    QVERIFY(form.PageControl1->isVisible());
    QCOMPARE(form.PageControl1->currentIndex(), 2);
    // After a successful compute the window grows from the Scaled(81) strip to Scaled(945) by
    // Scaled(633), the size that shows the result pages.
    QCOMPARE(form.size(), QSize(form.Scaled(945), form.Scaled(633)));
    // One header row plus one row per defect. Cell(0, 1) holds the first defect's number
    // right-aligned with blanks.
    QCOMPARE(form.StringGrid1->RowCount(), form.job().DefectCount + 1);
    QCOMPARE(form.StringGrid1->Cell(0, 0), QStringLiteral("  nr"));
    QCOMPARE(form.StringGrid1->Cell(0, 1), QStringLiteral("    1"));
    for (TImage* view : {form.Image1, form.Image2}) {
      // Each chart is drawn at the size of the tab page it sits on. Four colours are the fewest a
      // drawn chart gives, against the two of a cleared view.
      QCOMPARE(view->Picture().size(), form.TabSheet1->size());
      QVERIFY(ColourCount(view->Picture()) >= 4);  // black, white, red, blue
    }
  }

  void GrownWindowStaysOnTheScreen() {
    // Centred as the 81-pixel strip, the window grows to 633 with the
    // result pages: its lower part must not end up below the screen.
    TForm1 form(&dialogs_);
    Show(form);
    const QRect area = form.screen()->availableGeometry();
    QVERIFY(area.height() >= form.Scaled(633));
    QTemporaryDir dir;
    OpenExample(form, dir);
    ClickCompute(form);
    QVERIFY(dialogs_.boxes.empty());
    QCOMPARE(form.size(), QSize(form.Scaled(945), form.Scaled(633)));
    // The frame geometry includes the title bar and borders. The failure text prints it as "x,y
    // wxh" to show which edge left the available area.
    QVERIFY2(area.contains(form.frameGeometry()),
             qPrintable(QStringLiteral("%1,%2 %3x%4")
                            .arg(form.frameGeometry().x())
                            .arg(form.frameGeometry().y())
                            .arg(form.frameGeometry().width())
                            .arg(form.frameGeometry().height())));
  }

  void ComputingTwiceGivesTheSameResults() {
    QTemporaryDir dir;
    TForm1 form(&dialogs_);
    Show(form);
    OpenExample(form, dir);
    ClickCompute(form);
    // The listing, the short chart's file, the long chart's picture and one table cell are kept
    // from the first run. A second run with unchanged input must reproduce them byte for byte and
    // pixel for pixel.
    const QByteArray wyn = Contents(In(dir, "rura.wyn"));
    const QByteArray chart = Contents(In(dir, "rura1.wmf"));
    const QImage picture = form.Image2->Picture();
    const QString cell = form.StringGrid1->Cell(8, 5);
    ClickCompute(form);
    QCOMPARE(Contents(In(dir, "rura.wyn")), wyn);
    QCOMPARE(Contents(In(dir, "rura1.wmf")), chart);
    QCOMPARE(form.Image2->Picture(), picture);
    QCOMPARE(form.StringGrid1->Cell(8, 5), cell);
    QVERIFY(dialogs_.boxes.empty());
  }

  void UnwritableListingStopsBeforeTheTable() {
    QTemporaryDir dir;
    TForm1 form(&dialogs_);
    Show(form);
    OpenExample(form, dir);
    // A folder in the listing's place: no file can be created there, also
    // for a test run as root.
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("rura.wyn")));
    ClickCompute(form);
    // Exactly one error box with the program's caption, naming the path that could not be written.
    QCOMPARE(dialogs_.boxes.size(), size_t{1});
    QCOMPARE(dialogs_.boxes[0].caption, QStringLiteral("TUBALIS"));
    QVERIFY(dialogs_.boxes[0].error_icon);
    QVERIFY(dialogs_.boxes[0].text.contains(In(dir, "rura.wyn")));
    // The failure leaves the window as it was before computing: pages hidden, strip height
    // Scaled(81), and no chart file written.
    QVERIFY(form.PageControl1->isHidden());
    QCOMPARE(form.size(), QSize(form.Scaled(945), form.Scaled(81)));
    QVERIFY(!QFile::exists(In(dir, "rura1.wmf")));
    QVERIFY(!QFile::exists(In(dir, "rura2.wmf")));
  }

  void FailedShortChartLeavesTheLongOneAsItWas() {
    QTemporaryDir dir;
    TForm1 form(&dialogs_);
    Show(form);
    OpenExample(form, dir);
    ClickCompute(form);
    QVERIFY(dialogs_.boxes.empty());
    const QImage long_chart = form.Image2->Picture();
    QVERIFY(QFile::remove(In(dir, "rura1.wmf")));
    QVERIFY(QFile::remove(In(dir, "rura2.wmf")));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("rura1.wmf")));
    // A lower MAOP, so that the refilled table differs from the first one.
    form.MaskEdit1->SetText(QStringLiteral("5,0"));
    QCOMPARE(form.job().Maop, 5.0);
    // Column 9 is "redukcja". It is read before the second compute, so it still holds the first
    // run's table: SetText changes the job, not the grid.
    QString old_table;
    for (int row = 1; row < form.StringGrid1->RowCount(); ++row) {
      old_table += form.StringGrid1->Cell(9, row);
    }
    ClickCompute(form);
    QCOMPARE(dialogs_.boxes.size(), size_t{1});
    QVERIFY(dialogs_.boxes[0].text.contains(In(dir, "rura1.wmf")));
    QString new_table;
    for (int row = 1; row < form.StringGrid1->RowCount(); ++row) {
      new_table += form.StringGrid1->Cell(9, row);
    }
    // A changed table proves that the table step ran before the short chart failed. The cleared
    // Image1, the unchanged Image2 and the absent rura2.wmf show that the failure stopped the run
    // before the long chart.
    QVERIFY(new_table != old_table);  // step 3 ran
    QVERIFY(IsClearedOnly(form.Image1->Picture()));
    QCOMPARE(form.Image2->Picture(), long_chart);
    QVERIFY(!QFile::exists(In(dir, "rura2.wmf")));
  }

  // The window closed while it computes: no crash, the worker ends on its
  // own copy of the job, and each listing and chart is either not there
  // or whole (as a computation left alone writes it); nothing else is
  // left in the folder.
  void ClosingWhileComputingEndsCleanly() {
    // A first, undisturbed run in its own folder gives the reference bytes that each output of the
    // interrupted run is compared with.
    QTemporaryDir whole_dir;
    {
      TForm1 form(&dialogs_);
      Show(form);
      OpenExample(form, whole_dir);
      ClickCompute(form);
      QVERIFY(dialogs_.boxes.empty());
    }
    QTemporaryDir dir;
    {
      TForm1 form(&dialogs_);
      Show(form);
      OpenExample(form, dir);
      // Button1 is clicked directly instead of through ClickCompute, so the form is closed and
      // destroyed at the end of the block while the work is still running.
      form.Button1->click();
      QVERIFY(form.IsComputing());
      form.close();
    }
    // Both pools are drained and pending events are delivered, so a worker's late results reach
    // the program before the folder is inspected.
    tubalis::WindowWorkPool()->waitForDone();
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    QVERIFY(dialogs_.boxes.empty());
    const QStringList outputs = {"rura.wyn", "rura.tab", "rura1.wmf",
                                 "rura2.wmf"};
    for (const QString& name : outputs) {
      // A missing output is allowed. One that exists must equal the reference, so a half-written
      // file fails here.
      if (!QFile::exists(dir.filePath(name))) continue;
      QVERIFY2(Contents(dir.filePath(name)) ==
                   Contents(whole_dir.filePath(name)),
               qPrintable(name));
    }
    const QStringList left =
        QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : left) {
      // Besides rura.txt, only the four output names may stay. Any temporary or partial file under
      // another name fails the test.
      QVERIFY2(name == QStringLiteral("rura.txt") || outputs.contains(name),
               qPrintable(name));
    }
  }

  // Values typed while the job is computed make its result one of values
  // no longer in the fields: it is dropped, the results shown stay.
  void AResultOfChangedValuesIsDropped() {
    QTemporaryDir dir;
    TForm1 form(&dialogs_);
    Show(form);
    OpenExample(form, dir);
    ClickCompute(form);
    // The "redukcja" texts of all data rows are joined into one string, so a change in any row
    // shows as a different string.
    const auto column = [&form] {
      QString texts;
      for (int row = 1; row < form.StringGrid1->RowCount(); ++row) {
        texts += form.StringGrid1->Cell(9, row);
      }
      return texts;
    };
    const QString before = column();
    // The click starts the work without waiting. The status marker must show while it runs, and
    // its tooltip must end with the sentence saying the earlier results are still shown.
    form.Button1->click();
    QVERIFY(form.IsComputing());
    QVERIFY(!form.WorkStatus->isHidden());
    QVERIFY2(form.WorkStatus->toolTip().endsWith(
                 QString::fromUtf8("Pokazane są nadal poprzednie wyniki.")),
             qPrintable(form.WorkStatus->toolTip()));
    // The MAOP is changed mid-run, so the finished result belongs to values no longer in the
    // fields. After the wait, the marker is hidden and the old column is unchanged.
    form.MaskEdit1->SetText(QStringLiteral("5,0"));
    QVERIFY(WaitForCompute(form));
    QVERIFY(form.WorkStatus->isHidden());
    QCOMPARE(column(), before);
    // Computed again, the new MAOP's results are shown.
    ClickCompute(form);
    QVERIFY(column() != before);
    QVERIFY(dialogs_.boxes.empty());
  }

  void ZeroMaopIsReportedAndNothingIsWritten() {
    QTemporaryDir dir;
    TForm1 form(&dialogs_);
    Show(form);
    OpenExample(form, dir);
    form.MaskEdit1->setFocus();
    // Ctrl+A selects the field's whole text, so the typed "0,0" replaces it and the job's MAOP
    // becomes exactly 0.
    QTest::keyClick(form.MaskEdit1, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(form.MaskEdit1, QStringLiteral("0,0"));
    QCOMPARE(form.job().Maop, 0.0);
    ClickCompute(form);
    QCOMPARE(dialogs_.boxes.size(), size_t{1});
    QCOMPARE(dialogs_.boxes[0].caption, QStringLiteral("TUBALIS"));
    QVERIFY(dialogs_.boxes[0].error_icon);
    // A zero MAOP is refused before any file is written. The listing is absent and the result
    // pages stay hidden.
    QVERIFY(!QFile::exists(In(dir, "rura.wyn")));
    QVERIFY(form.PageControl1->isHidden());
  }

  void TableTextsFollowTheColumnRules() {
    // The form is never shown here: FillResultGrid is fed a job set up by hand, which isolates the
    // formatting from the computation.
    TForm1 form(&dialogs_);
    tubalis::Job& job = form.job();
    // Defects are indexed from 1, so three defects fill Defects[1..3] and the grid gets four rows.
    job.DefectCount = 3;
    job.Defects[1] = TDefect{7, 1234.5, " z", 3.5,   150, 0, 40,
                             4, 12.7,   6.99, 0.998, 0,   0, true};
    job.Defects[2] = TDefect{42,   81.5, " w",  12,  10000, 0, 5,
                             0.96, 8,    10.04, 1.0, 0,     0, false};
    job.Defects[3] = TDefect{123,  0.004, " z", 0.5,    45, 0, 100,
                             8.05, 8.7,   0.05, 0.0125, 0,  0, true};
    form.FillResultGrid();
    const QString nbsp(QChar(0x00A0));
    // The expected texts give the worked cases of the formatting. 1234.5 becomes "1 234,50" with a
    // no-break space and two decimals. 10000 becomes "1E4". 0.96 becomes "1,0" and 8.05 becomes
    // "8,1". 0.998 and 0.0125 become "0,998" and "0,013". The second defect, given 1.0 where the
    // others give their reduction, shows "  -".
    const QString expected[4][10] = {
        {"  nr", "    połoz. [m]", " z/w", "godz.", "dług. [mm]",
         "szerok. [mm]", "głebok. [mm]", "ścianka [mm]", "p bez. [MPa]",
         "redukcja"},
        {"    7", "         1" + nbsp + "234,50", "   z", "   3,5",
         "        150", "             40", "         4,0", "       12,7",
         "       7,0", "0,998"},
        {"  42", "               81,50", "   w", " 12,0", "        1E4",
         "               5", "         1,0", "         8,0", "     10,0",
         "  -"},
        {"123", "                 0,00", "   z", "   0,5", "          45",
         "           100", "         8,1", "         8,7", "       0,1",
         "0,013"},
    };
    QCOMPARE(form.StringGrid1->RowCount(), 4);
    for (int row = 0; row < 4; ++row) {
      for (int col = 0; col < 10; ++col) {
        QVERIFY2(form.StringGrid1->Cell(col, row) == expected[row][col],
                 qPrintable(QStringLiteral("row %1 column %2: '%3'")
                                .arg(row)
                                .arg(col)
                                .arg(form.StringGrid1->Cell(col, row))));
      }
    }
    // Filling the grid also makes the result pages visible, even on a window that was never shown.
    QVERIFY(!form.PageControl1->isHidden());

    // Fewer defects: the rows beyond the new count go.
    job.DefectCount = 1;
    // Refilling with a smaller count drops the surplus rows. With zero defects only the header row
    // is left, and its last column keeps "redukcja".
    form.FillResultGrid();
    QCOMPARE(form.StringGrid1->RowCount(), 2);
    job.DefectCount = 0;
    form.FillResultGrid();
    QCOMPARE(form.StringGrid1->RowCount(), 1);
    QCOMPARE(form.StringGrid1->Cell(9, 0), QStringLiteral("redukcja"));
  }

  // Each row lists texts of one column whose blanks differ. With a blank worth half a digit and
  // the comma worth a blank, all of them span the same width. For example, "   3,5" is 1.5 + 2 +
  // 0.5 = 4 digit widths, and " 12,7" is 0.5 + 3 + 0.5 = 4.
  void BlanksLineTheNumbersUpInTheGridFont_data() {
    QTest::addColumn<QStringList>("column");
    QTest::newRow("position") << QStringList{
        "               81,50", "                 0,00", "             100,00"};
    QTest::newRow("length") << QStringList{"        150", "          45",
                                           "            7", "      1000"};
    QTest::newRow("clock") << QStringList{"   3,5", " 12,7"};
  }

  void BlanksLineTheNumbersUpInTheGridFont() {
    // Two blanks per character: the table's font must have a blank half as
    // wide as a digit and a decimal comma as wide as a blank, as Arial's
    // metrics have (within a sixtieth of a pixel per digit).
    QFETCH(QStringList, column);
    TForm1 form(&dialogs_);
    const QFontMetricsF metrics(form.StringGrid1->font());
    // The first text is the reference. Each text must lie within a quarter pixel of its width.
    const qreal width = metrics.horizontalAdvance(column[0]);
    for (const QString& text : column) {
      QVERIFY2(qAbs(metrics.horizontalAdvance(text) - width) < 0.25,
               qPrintable(text));
    }
  }

  void ScreenshotsAfterComputingTheExample() {
    QTemporaryDir dir;
    TForm1 form(&dialogs_);
    Show(form);
    // TUBALIS_ARTIFACTS is a path fixed at build time. mkpath creates it with any missing parents,
    // so save can write into it.
    QDir().mkpath(QStringLiteral(TUBALIS_ARTIFACTS));
    OpenExample(form, dir);
    // Before computing, the window is only the Scaled(945) by Scaled(81) strip, and the grab must
    // have exactly that size.
    const QImage top_strip = form.grab().toImage();
    QCOMPARE(top_strip.size(), QSize(form.Scaled(945), form.Scaled(81)));
    QVERIFY(top_strip.save(QStringLiteral(TUBALIS_ARTIFACTS "/okno_wczytane.png")));
    ClickCompute(form);
    QVERIFY(dialogs_.boxes.empty());
    const char* const names[] = {"okno_liczby.png", "okno_wady_krotkie.png",
                                 "okno_wady_dlugie.png", "okno_zapisane.png"};
    for (int page = 0; page < 4; ++page) {
      form.PageControl1->setCurrentIndex(page);
      // Pending events are processed so that the newly selected page is laid out and painted
      // before it is grabbed.
      QCoreApplication::processEvents();
      const QImage shot = form.grab().toImage();
      QCOMPARE(shot.size(), form.size());
      // Five colours is the least a page with results gives. A blank or half-painted page fails
      // here.
      QVERIFY(ColourCount(shot) >= 5);
      const QString file = QStringLiteral(TUBALIS_ARTIFACTS "/") + names[page];
      QVERIFY(shot.save(file));
      qInfo("%s", qPrintable(file));
    }
  }
};

QTEST_MAIN(ResultsTest)
#include "results_test.moc"
