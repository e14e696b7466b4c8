// How long the window stops answering with a long line: a generated
// vendor's tally of 100,000 anomalies (long_line_tally.h) opened, computed,
// each page visited twice, the methods sorted by a column, a keystroke in
// the plan's growth-rate field. A timer on the interface thread fires every
// 5 ms; the longest gap between two firings is the longest time the window
// did not handle events (target: 100 ms). Beside it, how long each step
// took until its page had its rows on screen.
//
// A QtTest program run by hand, never by ctest:
//   QT_QPA_PLATFORM=offscreen build/bench/window_pauses_bench [10k|defects]
// with no argument the tally of 100,000 anomalies, with "10k" that of
// 10,000, with a number up to 1000 a text data file of that many defects.
#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <algorithm>
#include <random>
#include <cstdio>
#include <string>

#include "ui/comparison_page.h"
#include "ui/form1.h"
#include "ui/methods_page.h"
#include "ui/plan_page.h"
#include "ui/result_table.h"
#include "long_line_tally.h"
#include "ui/string_grid.h"
#include "ui_test_support.h"

namespace {

// 0: the tally of 100,000 anomalies; -10: that of 10,000; else a text
// data file of that many defects.
int g_defects = 0;

// `count` defects in the window's data file form, drawn by a seeded
// generator: depths 0.3 to 6.5 mm in a wall of 8.1 mm, lengths 10 to
// 600 mm, a defect every 0.15 to 3 m along the line.
std::string LongLine(int count) {
  std::mt19937 draw(20261217);
  std::uniform_real_distribution<double> depth(0.3, 6.5), length(10, 600),
      width(10, 100), clock(0.5, 11.5), step(0.15, 3.0);
  std::vector<tubalis::testing::DefectLine> lines;
  std::vector<std::string> texts;
  texts.reserve(static_cast<std::size_t>(count) * 5);
  // QString::number writes the point whatever the locale, as the data
  // file's numbers are written.
  const auto text = [&](const char* format, double value) {
    texts.push_back(
        QString::number(value, 'f', format[2] - '0').toStdString());
  };
  double position = 10;
  for (int nr = 1; nr <= count; ++nr) {
    position += step(draw);
    text("%.3f", position / 1000.0 * 1000.0);
    text("%.1f", clock(draw));
    text("%.1f", length(draw));
    text("%.1f", width(draw));
    text("%.1f", depth(draw));
  }
  for (int nr = 1; nr <= count; ++nr) {
    const std::size_t at = static_cast<std::size_t>(nr - 1) * 5;
    lines.push_back({nr, texts[at].c_str(), texts[at + 1].c_str(),
                     texts[at + 2].c_str(), texts[at + 3].c_str(),
                     texts[at + 4].c_str(), "8.1"});
  }
  return tubalis::testing::DataFileBytes("500", lines);
}

// The longest gap between the firings of a 5 ms timer since Restart().
class GapWatch : public QObject {
 public:
  GapWatch() {
    timer_.setInterval(5);
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, this, [this] {
      const qint64 now = clock_.nsecsElapsed();
      longest_ = std::max(longest_, now - last_);
      last_ = now;
    });
    clock_.start();
    timer_.start();
  }
  void Restart() {
    last_ = clock_.nsecsElapsed();
    longest_ = 0;
  }
  // The gap still open counts too: a step that ends blocked.
  double LongestMs() const {
    return std::max(longest_, clock_.nsecsElapsed() - last_) / 1e6;
  }

 private:
  QTimer timer_;
  QElapsedTimer clock_;
  qint64 last_ = 0;
  qint64 longest_ = 0;
};

// Events handled until `done` holds (or 120 s pass); then one more round,
// so that what was shown is painted.
template <typename Done>
bool Settle(Done done) {
  QElapsedTimer waited;
  waited.start();
  while (!done()) {
    if (waited.elapsed() > 120000) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  QCoreApplication::processEvents();
  return true;
}

// Whether the first row of `table` is painted inside its viewport.
bool FirstRowsShown(const QTableView* table) {
  if (table == nullptr || !table->isVisible()) return false;
  if (table->model()->rowCount() == 0) return false;
  const QRect first = table->visualRect(table->model()->index(0, 0));
  return table->viewport()->rect().intersects(first);
}

}  // namespace

class WindowPauses : public QObject {
  Q_OBJECT

 private:
  void Report(const char* step, double total_ms) {
    std::printf("%-44s longest pause %8.1f ms, done in %8.1f ms\n", step,
                gaps_.LongestMs(), total_ms);
    std::fflush(stdout);
  }
  template <typename Act, typename Done>
  void Step(const char* step, Act act, Done done) {
    gaps_.Restart();
    QElapsedTimer took;
    took.start();
    act();
    QVERIFY2(Settle(done), step);
    Report(step, took.nsecsElapsed() / 1e6);
  }
  void VisitPage(const char* step, QWidget* page, const QTableView* table) {
    Step(step, [&] { form_->PageControl1->setCurrentWidget(page); },
         [table] { return FirstRowsShown(table); });
  }

  QTemporaryDir dir_;
  tubalis::testing::FakeDialogs dialogs_;
  std::unique_ptr<tubalis::TForm1> form_;
  GapWatch gaps_;
  QString path_;

 private slots:
  void initTestCase() {
    if (g_defects > 0) {
      path_ = dir_.filePath(QStringLiteral("rura.txt"));
      QVERIFY(!tubalis::testing::WriteFile(path_, LongLine(g_defects))
                   .isEmpty());
    } else {
      const QString tally = g_defects == 0 ? QStringLiteral("linia100k.csv")
                                           : QStringLiteral("linia10k.csv");
      path_ = QDir(QFile::decodeName(tubalis::LongLineFolder().c_str()))
                  .filePath(tally);
    }
    form_ = std::make_unique<tubalis::TForm1>(&dialogs_);
    QVERIFY(tubalis::testing::ShowActive(*form_));
    std::printf("%s\n", qPrintable(path_));
  }

  void FromOpenToResults() {
    tubalis::TForm1& form = *form_;
    Step("open the file",
         [&] {
           dialogs_.answers.push_back(path_);
           form.SpeedButton1->click();
         },
         [&] { return !form.IsReading(); });
    // A tally may warn of the columns it left out; that is no failure.
    for (const auto& box : dialogs_.boxes) {
      std::printf("box \"%s\": %s\n", qPrintable(box.caption),
                  qPrintable(box.text));
    }
    QVERIFY(form.job().DataLoaded);
    std::printf("%d defects\n", form.job().DefectCount);
    dialogs_.boxes.clear();
    Step("compute, the result grid on screen",
         [&] { form.Button1->click(); },
         [&] {
           return !form.IsComputing() &&
                  form.StringGrid1->RowCount() == form.job().DefectCount + 1 &&
                  FirstRowsShown(form.StringGrid1);
         });
    QVERIFY2(dialogs_.boxes.empty(),
             qPrintable(dialogs_.boxes.empty() ? QString()
                                               : dialogs_.boxes[0].text));
    Step("compute again, the result grid on screen",
         [&] { form.Button1->click(); },
         [&] { return !form.IsComputing() && FirstRowsShown(form.StringGrid1); });
  }

  void EachPageTwice() {
    tubalis::TForm1& form = *form_;
    const auto* plan = form.RepairPlan->findChild<tubalis::TResultTable*>(
        QStringLiteral("PlanTable"));
    const auto* comparison =
        form.RunsComparison->findChild<tubalis::TResultTable*>(
            QStringLiteral("ComparisonTable"));
    for (const char* visit : {"first", "later"}) {
      const std::string v(visit);
      VisitPage(("\"metody\", " + v + " visit").c_str(), form.MethodsPage,
                form.MethodsPage->MethodsTable);
      VisitPage(("\"plan napraw\", " + v + " visit").c_str(),
                form.RepairPlan, plan);
      // No earlier run: the comparison's table stays empty.
      Step(("\"porównanie\", " + v + " visit").c_str(),
           [&] { form.PageControl1->setCurrentWidget(form.RunsComparison); },
           [&] { return comparison == nullptr || comparison->isVisible(); });
      VisitPage(("result grid, " + v + " visit").c_str(), form.TabSheet1,
                form.StringGrid1);
    }
  }

  void SortByAColumn() {
    tubalis::TForm1& form = *form_;
    tubalis::TResultTable* table = form.MethodsPage->MethodsTable;
    VisitPage("\"metody\" again", form.MethodsPage, table);
    const int erf = tubalis::testing::ColumnTitled(*table,
                                                   QStringLiteral("ERF"));
    QVERIFY(erf >= 0);
    Step("sort \"metody\" by ERF",
         [&] { emit table->horizontalHeader()->sectionClicked(erf); },
         [&] { return table->SortColumn() == erf && FirstRowsShown(table); });
    Step("sort \"metody\" by ERF, reversed",
         [&] { emit table->horizontalHeader()->sectionClicked(erf); },
         [&] {
           return table->SortOrder() == Qt::DescendingOrder &&
                  FirstRowsShown(table);
         });
  }

  void KeystrokeInTheGrowthRate() {
    tubalis::TForm1& form = *form_;
    const auto* plan = form.RepairPlan->findChild<tubalis::TResultTable*>(
        QStringLiteral("PlanTable"));
    VisitPage("\"plan napraw\" again", form.RepairPlan, plan);
    auto* growth =
        form.RepairPlan->findChild<QLineEdit*>(QStringLiteral("PlanGrowth"));
    QVERIFY(growth);
    growth->setFocus();
    growth->end(false);
    const double before =
        form.RepairPlan->plan()->settings.growth_mm_per_year;
    Step("a keystroke in the growth rate, until the plan",
         [&] { QTest::keyClick(growth, Qt::Key_5); },
         [&] {
           // The debounce and the new plan, then the rows shown; plan()
           // is read only once made, as it would wait for it.
           QTest::qWait(1);
           return !form.RepairPlan->IsPlanning() &&
                  form.RepairPlan->plan() &&
                  form.RepairPlan->plan()->settings.growth_mm_per_year !=
                      before &&
                  FirstRowsShown(plan);
         });
    QTest::qWait(2000);
    Report("after the keystroke, 2 s of waiting", 2000);
  }
};

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  if (argc > 1 && std::string(argv[argc - 1]) == "10k") {
    g_defects = -10;
    --argc;
  } else if (argc > 1 && std::string(argv[argc - 1]).find_first_not_of(
                             "0123456789") == std::string::npos) {
    g_defects = std::stoi(argv[argc - 1]);
    --argc;
  }
  WindowPauses pauses;
  return QTest::qExec(&pauses, argc, argv);
}

#include "window_pauses.moc"
