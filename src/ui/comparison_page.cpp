#include "ui/comparison_page.h"

#include <QBrush>
#include <QColor>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QPromise>
#include <QThreadPool>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStyle>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <charconv>
#include <optional>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "common/error.h"
#include "common/number_forms.h"
#include "compare/depth_chart.h"
#include "methods/defect_input.h"
#include "methods/methods.h"
#include "planning/calendar_date.h"
#include "ui/dialogs.h"
#include "ui/earlier_runs_model.h"
#include "ui/qt_canvas.h"
#include "ui/result_table.h"
#include "ui/work_pool.h"

namespace tubalis {
namespace {

// The columns an engineer reads at once come first, so that they stand
// beside the chart without scrolling: the defect, how fast it grew, the
// rate its life is counted with and why; then its depths, and last the
// tally rows that tie it to the vendors' reports.
enum Column {
  kNr,
  kDepthGrowth,
  kUsedRate,
  kRateSource,
  kPreviousDepth,
  kCurrentDepth,
  kLengthGrowth,
  kConfidence,
  kRow,
  kPreviousRow,
  kColumnCount
};
// A defect to be repaired at once, as "plan napraw" marks it.
const QColor kRepairAtOnce(255, 160, 160);

// Nr, growth, rate used and its source: never beyond the table's view.
constexpr int kEssentialColumns = 4;
// With the depths, when the chart keeps its least width beside them.
constexpr int kWishedColumns = 6;

QString Utf8(const std::string& text) { return QString::fromStdString(text); }

// The name of a run's file, without its folder: the user knows where it
// lies, and a long path would push the message off the line.
QString FileName(const QString& path) { return QFileInfo(path).fileName(); }

// A message of the core starts a sentence; after a colon it goes on one.
QString Continued(QString text) {
  if (!text.isEmpty()) text[0] = text[0].toLower();
  return text;
}

// The user types a decimal point or comma, whatever the locale.
std::string PointDecimal(const QString& text) {
  QString point = text.trimmed();
  point.replace(QLatin1Char(','), QLatin1Char('.'));
  return point.toStdString();
}

// "2,5" -> 2.5. InputError for an empty field or a text that is not a
// number as a whole; CompareError (CheckYears) for one not above 0.
double ParseYears(const QString& text) {
  const std::string years_text = PointDecimal(text);
  if (years_text.empty()) {
    throw InputError("Podaj liczbę lat między przebiegami.");
  }
  double years = 0;
  const char* end = years_text.data() + years_text.size();
  const auto [stop, fault] = std::from_chars(years_text.data(), end, years);
  if (fault != std::errc() || stop != end || !std::isfinite(years)) {
    // Named as typed, with the user's own decimal mark.
    throw InputError("Liczba lat między przebiegami „" +
                     text.trimmed().toStdString() + "” nie jest liczbą.");
  }
  CheckYears(years);
  return years;
}

// "0,2" -> 0.2. The least rate as typed, named in the reason of a refusal
// with the user's own decimal mark: empty, not a finite number, or below 0
// throws InputError.
double ParseLeastRate(const QString& text, char decimal) {
  const std::string typed = text.trimmed().toStdString();
  const std::string point = PointDecimal(text);
  if (point.empty()) throw InputError("Podaj najmniejsze tempo [mm/rok].");
  double rate = 0;
  const char* end = point.data() + point.size();
  const auto [stop, fault] = std::from_chars(point.data(), end, rate);
  if (fault != std::errc() || stop != end || !std::isfinite(rate)) {
    throw InputError("Najmniejsze tempo „" + typed +
                     "” nie jest liczbą (mm/rok, np. 0" + decimal + "1).");
  }
  if (rate < 0) {
    throw InputError("Najmniejsze tempo „" + typed + "” jest ujemne.");
  }
  return rate;
}

}  // namespace

GrowthChartView::GrowthChartView(QWidget* parent) : QLabel(parent) {
  setAlignment(Qt::AlignCenter);
  // The picture follows the view's size, never the other way round.
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
  setMinimumSize(320, 240);
}

void GrowthChartView::Show(std::shared_ptr<const JobComparison> comparison,
                           char decimal) {
  comparison_ = std::move(comparison);
  decimal_ = decimal;
  Draw();
}

void GrowthChartView::resizeEvent(QResizeEvent* event) {
  QLabel::resizeEvent(event);
  if (event->size() != picture_.size()) Draw();
}

void GrowthChartView::Draw() {
  picture_ = QImage(size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
  picture_.fill(Qt::white);
  if (comparison_) {
    TQtCanvas canvas(&picture_);
    if (comparison_->history.size() >= 2) {
      DrawDepthHistoryChart(canvas, *comparison_, picture_.width(),
                            picture_.height(), decimal_);
    } else {
      DrawGrowthChart(canvas, *comparison_, picture_.width(),
                      picture_.height(), decimal_);
    }
  }
  setPixmap(QPixmap::fromImage(picture_));
}

ComparisonPage::ComparisonPage(const Job& job, TDialogs& dialogs,
                               QWidget* parent)
    : QWidget(parent), job_(job), dialogs_(dialogs) {
  setObjectName(QStringLiteral("ComparisonPage"));
  choose_ = new QPushButton(QString::fromUtf8("Wybierz poprzedni przebieg…"),
                            this);
  choose_->setObjectName(QStringLiteral("ComparisonChoose"));
  years_ = new QLineEdit(this);
  years_->setObjectName(QStringLiteral("ComparisonYears"));
  min_growth_field_ = new QLineEdit(QStringLiteral("0.1"), this);
  min_growth_field_->setObjectName(QStringLiteral("ComparisonMinGrowth"));
  message_ = new QLabel(this);
  message_->setObjectName(QStringLiteral("ComparisonMessage"));
  // File names and the vendors' texts in the reasons are never markup.
  message_->setTextFormat(Qt::PlainText);
  message_->setWordWrap(true);
  // Titles on two lines, so that the columns stay narrow beside the chart.
  table_ = new TResultTable(
      {QStringLiteral("Nr"), QString::fromUtf8("Wzrost głęb.\n[mm/rok]"),
       QString::fromUtf8("Tempo użyte\n[mm/rok]"),
       QString::fromUtf8("Źródło\ntempa"),
       QString::fromUtf8("Głębokość\npoprzednia [mm]"),
       QString::fromUtf8("Głębokość\nobecna [mm]"),
       QString::fromUtf8("Wzrost dług.\n[mm/rok]"),
       QString::fromUtf8("Pewność"), QStringLiteral("Wiersz"),
       QStringLiteral("Wiersz\npoprzedni")},
      this);
  table_->setObjectName(QStringLiteral("ComparisonTable"));
  chart_ = new GrowthChartView(this);
  chart_->setObjectName(QStringLiteral("ComparisonChart"));
  add_earlier_ =
      new QPushButton(QString::fromUtf8("Dodaj wcześniejszy przebieg…"), this);
  add_earlier_->setObjectName(QStringLiteral("ComparisonAddEarlier"));
  remove_earlier_ =
      new QPushButton(QString::fromUtf8("Usuń zaznaczony przebieg"), this);
  remove_earlier_->setObjectName(QStringLiteral("ComparisonRemoveEarlier"));
  earlier_ = new QTableView(this);
  earlier_->setObjectName(QStringLiteral("ComparisonEarlierRuns"));
  earlier_runs_ = new EarlierRunsModel(earlier_);
  // The header's sections exist once the model is set: their sizes after.
  earlier_->setModel(earlier_runs_);
  earlier_->verticalHeader()->hide();
  earlier_->horizontalHeader()->setSectionResizeMode(EarlierRunsModel::kFile,
                                                     QHeaderView::Stretch);
  earlier_->horizontalHeader()->setSectionResizeMode(
      EarlierRunsModel::kDate, QHeaderView::ResizeToContents);
  // Rows of a line of text, as the tables below: three runs in view.
  earlier_->verticalHeader()->setMinimumSectionSize(1);
  earlier_->verticalHeader()->setDefaultSectionSize(
      earlier_->fontMetrics().height() + 6);
  earlier_->setMaximumHeight(earlier_->fontMetrics().height() * 6);
  date_ = new QLineEdit(this);
  date_->setObjectName(QStringLiteral("ComparisonDate"));
  const QString date_forms = QStringLiteral("RRRR-MM-DD lub DD.MM.RRRR");
  date_->setPlaceholderText(date_forms);
  // The placeholder read whole: the buttons' column widens to it.
  date_->setMinimumWidth(date_->fontMetrics().horizontalAdvance(date_forms) +
                         16);
  date_->setMaximumWidth(date_->minimumWidth());

  // The two numbers are short.
  const int number_width = years_->fontMetrics().horizontalAdvance(
                               QStringLiteral("0000,000")) +
                           12;
  years_->setMaximumWidth(number_width);
  min_growth_field_->setMaximumWidth(number_width);
  auto* fields = new QHBoxLayout();
  fields->addWidget(choose_);
  fields->addWidget(
      new QLabel(QString::fromUtf8("Lat między przebiegami:"), this));
  fields->addWidget(years_);
  fields->addWidget(
      new QLabel(QString::fromUtf8("Najmniejsze tempo [mm/rok]:"), this));
  fields->addWidget(min_growth_field_);
  fields->addStretch();
  auto* history_buttons = new QVBoxLayout();
  history_buttons->addWidget(add_earlier_);
  history_buttons->addWidget(remove_earlier_);
  auto* date_row = new QHBoxLayout();
  date_row->addWidget(
      new QLabel(QString::fromUtf8("Data bieżącego przebiegu:"), this));
  date_row->addWidget(date_);
  history_buttons->addLayout(date_row);
  history_buttons->addStretch();
  auto* history = new QHBoxLayout();
  history->addLayout(history_buttons);
  history->addWidget(earlier_, 1);
  views_ = new QSplitter(Qt::Horizontal, this);
  views_->setObjectName(QStringLiteral("ComparisonViews"));
  views_->addWidget(table_);
  views_->addWidget(chart_);
  views_->setChildrenCollapsible(false);
  // A wider page widens the chart; the table keeps its columns' room.
  views_->setStretchFactor(0, 0);
  views_->setStretchFactor(1, 1);
  auto* page = new QVBoxLayout(this);
  page->setContentsMargins(4, 4, 4, 4);
  page->addLayout(fields);
  page->addLayout(history);
  page->addWidget(message_);
  page->addWidget(views_, 1);

  typing_ = new QTimer(this);
  typing_->setSingleShot(true);
  typing_->setInterval(kTypingPause);
  connect(typing_, &QTimer::timeout, this, [this] { ApplyTyped(); });
  connect(choose_, &QPushButton::clicked, this,
          [this] { ChoosePreviousRun(); });
  for (QLineEdit* field : {years_, date_, min_growth_field_}) {
    connect(field, &QLineEdit::textChanged, this,
            [this, field] { FieldChanged(field); });
    // Enter, or leaving the field, applies what it holds without waiting.
    connect(field, &QLineEdit::editingFinished, this, [this] {
      if (typing_->isActive()) ApplyTyped();
    });
  }
  connect(views_, &QSplitter::splitterMoved, this,
          [this] { views_moved_ = true; });
  connect(add_earlier_, &QPushButton::clicked, this,
          [this] { ChooseEarlierRun(); });
  connect(remove_earlier_, &QPushButton::clicked, this, [this] {
    const int row = earlier_->currentIndex().row();
    if (row < 0) return;
    earlier_runs_->Remove(row);
    Recompare();
  });
  // A date typed into the list; adding or removing a run compares anew
  // itself. An editor still open as the window goes commits its text while
  // the window is being unmapped, when the job may be gone already and no
  // one is to see a comparison.
  connect(earlier_runs_, &EarlierRunsModel::dataChanged, this, [this] {
    if (window()->testAttribute(Qt::WA_Mapped)) Recompare();
  });
  comparing_ = new QFutureWatcher<CompareOutcome>(this);
  connect(comparing_, &QFutureWatcherBase::finished, this,
          [this] { ComparisonMade(); });
  Fill();
}

void ComparisonPage::FieldChanged(const QLineEdit* field) {
  // A pending value of the other kind is applied first: each field keeps
  // its own meaning.
  const bool growth = field == min_growth_field_;
  if (typing_->isActive() && growth != growth_typed_) ApplyTyped();
  growth_typed_ = growth;
  if (field->isModified()) {
    typing_->start();
  } else {
    ApplyTyped();
  }
}

void ComparisonPage::ApplyTyped() {
  typing_->stop();
  if (growth_typed_) {
    TakeMinGrowth();
  } else {
    Recompare();
  }
}

void ComparisonPage::ChoosePreviousRun() {
  const std::optional<QString> path = dialogs_.ChoosePreviousRun(this);
  if (path) CompareWith(*path);
}

void ComparisonPage::ChooseEarlierRun() {
  const std::optional<QString> path = dialogs_.ChoosePreviousRun(this);
  if (path) AddEarlierRun(*path);
}

void ComparisonPage::AddEarlierRun(const QString& path, const QString& date) {
  earlier_runs_->Append(path, date);
  Recompare();
}

std::vector<EarlierRun> ComparisonPage::EarlierRuns(
    double previous_years) const {
  const std::string previous = QFile::encodeName(path_).toStdString();
  const QString current_text = date_->text().trimmed();
  if (current_text.isEmpty()) {
    throw InputError(
        "Podaj datę bieżącego przebiegu (RRRR-MM-DD lub DD.MM.RRRR): od niej "
        "liczą się lata wcześniejszych przebiegów.");
  }
  std::optional<CalendarDate> current;
  try {
    current = CalendarDate::ParseTyped(current_text.toStdString());
  } catch (const InputError& e) {
    throw InputError(
        "Data bieżącego przebiegu: " +
        Continued(QString::fromUtf8(e.what())).toStdString());
  }
  std::vector<EarlierRun> runs;
  for (const EarlierRunsModel::Run& run : earlier_runs_->runs()) {
    const QString& path = run.path;
    const std::string name = FileName(path).toStdString();
    const QString text = run.date.trimmed();
    if (text.isEmpty()) {
      throw InputError("Podaj datę przebiegu „" + name +
                       "” (RRRR-MM-DD lub DD.MM.RRRR).");
    }
    std::optional<CalendarDate> date;
    try {
      date = CalendarDate::ParseTyped(text.toStdString());
    } catch (const InputError& e) {
      throw InputError("Data przebiegu „" + name + "”: " +
                       Continued(QString::fromUtf8(e.what())).toStdString());
    }
    const double years = YearsBetween(*date, *current);
    if (!(years > previous_years)) {
      throw InputError("Przebieg „" + name +
                       "” nie jest wcześniejszy niż poprzedni przebieg.");
    }
    const std::string file = QFile::encodeName(path).toStdString();
    if (file == previous) {
      throw InputError("Przebieg „" + name + "” podano dwukrotnie.");
    }
    for (const EarlierRun& other : runs) {
      if (other.path == file) {
        throw InputError("Przebieg „" + name + "” podano dwukrotnie.");
      }
      if (other.years == years) {
        throw InputError("Dwa wcześniejsze przebiegi mają tę samą datę " +
                         date->ToString() + ".");
      }
    }
    runs.push_back({file, date->ToString(), years});
  }
  std::sort(runs.begin(), runs.end(),
            [](const EarlierRun& a, const EarlierRun& b) {
              return a.years > b.years;
            });
  runs.push_back({previous, std::nullopt, previous_years});
  return runs;
}

void ComparisonPage::CompareWith(const QString& path) {
  path_ = path;
  previous_.reset();
  Recompare();
}

void ComparisonPage::JobReplaced() {
  path_.clear();
  previous_.reset();
  // A comparison being made is of the job before.
  ++request_;
  awaited_ = 0;
  comparing_->setFuture(QFuture<CompareOutcome>());
  if (!comparison_) return;
  comparison_.reset();
  Fill();
  emit ComparisonChanged();
}

void ComparisonPage::SetDecimal(char decimal) {
  decimal_ = decimal;
  {
    // The default least rate in the window's form, not applied again.
    const QSignalBlocker quiet(min_growth_field_);
    min_growth_field_->setText(min_growth_field_->text().replace(
        QLatin1Char('.'), QLatin1Char(decimal)));
  }
  const QString message = message_->text();
  Fill();
  // A reason shown stays: the numbers' form changed, not the inputs.
  if (!comparison_ && !message.isEmpty()) message_->setText(message);
}

void ComparisonPage::SetUserSmts(std::optional<double> smts) {
  if (smts == user_smts_) return;
  user_smts_ = smts;
  Refresh();
}

void ComparisonPage::Refresh() {
  if (comparison_ && !comparison_->error) Fill();
}

QString ComparisonPage::Number(double value, int decimals) const {
  return QString::fromLatin1(FormatFixed(
      value, {.precision = 15, .digits = decimals, .decimal = decimal_}));
}

void ComparisonPage::SetMessage(const QString& text) {
  // The previous run chosen is named at once, before the years are typed.
  if (!path_.isEmpty() && !comparison_) {
    QString line = QString::fromUtf8("Poprzedni przebieg: ") +
                   FileName(path_) + QLatin1Char('.');
    if (!text.isEmpty()) line += QLatin1Char(' ') + text;
    message_->setText(line);
  } else {
    message_->setText(text);
  }
}

// Every way to no comparison ends the one shown: a plan must never keep
// rates measured with years the field no longer holds. The run is read
// and matched on a thread of the pool from a copy of the job: the window
// goes on answering, the page shows the last comparison meanwhile, and a
// comparison asked for again (a key typed, another run) drops this one.
void ComparisonPage::Recompare() {
  if (path_.isEmpty()) return;
  const int request = ++request_;
  QString fault;
  std::vector<EarlierRun> runs;
  double years = 0;
  if (!job_.DataLoaded || job_.DefectCount <= 0) {
    fault = QString::fromUtf8("Brak danych: otwórz plik i oblicz.");
  } else {
    try {
      years = ParseYears(years_->text());
      if (earlier_runs_->rowCount() > 0) runs = EarlierRuns(years);
    } catch (const Error& e) {
      fault = QString::fromUtf8(e.what());
    }
  }
  if (!fault.isEmpty()) {
    CompareOutcome refused;
    refused.request = request;
    refused.fault = fault;
    TakeComparison(std::move(refused));
    return;
  }
  auto promise = std::make_shared<QPromise<CompareOutcome>>();
  promise->start();
  comparing_->setFuture(promise->future());
  awaited_ = request;
  WindowWorkPool()->start(
      [promise, request, years, runs = std::move(runs),
       path = QFile::encodeName(path_).toStdString(),
       job = std::make_shared<const Job>(job_), previous = previous_] {
        promise->addResult(
            CompareAway(request, *job, path, years, runs, previous));
        promise->finish();
      });
  QString text = QString::fromUtf8("Porównywanie z ") + FileName(path_) +
                 QString::fromUtf8("…");
  if (comparison_) {
    text += QString::fromUtf8(" Pokazane jest nadal poprzednie porównanie.");
  }
  message_->setText(text);
}

// Several runs are each read at every comparison, as their dates change;
// the previous run alone is read at the first comparison with good years
// and kept, and one that could not be read is tried again at the next, so
// that a mended file is taken.
ComparisonPage::CompareOutcome ComparisonPage::CompareAway(
    int request, const Job& job, const std::string& path, double years,
    const std::vector<EarlierRun>& runs,
    const std::shared_ptr<const Job>& previous) {
  CompareOutcome out;
  out.request = request;
  try {
    if (!runs.empty()) {
      out.made = std::make_shared<const JobComparison>(
          CompareHistory(runs, job));
    } else if (previous) {
      out.made = std::make_shared<const JobComparison>(
          ComparePreviousJob(*previous, path, job, years));
    } else {
      std::unique_ptr<Job> read;
      out.made = std::make_shared<const JobComparison>(
          ComparePreviousFile(path, job, years, &read));
      out.read = std::move(read);
    }
  } catch (const Error& e) {
    out.made.reset();
    out.fault = QString::fromUtf8(e.what());
  }
  return out;
}

void ComparisonPage::ComparisonMade() {
  if (!comparing_->future().isValid() ||
      comparing_->future().resultCount() == 0) {
    return;
  }
  TakeComparison(comparing_->future().takeResult());
}

void ComparisonPage::TakeComparison(CompareOutcome out) {
  if (out.request != request_) return;  // asked for again meanwhile
  awaited_ = 0;
  comparing_->setFuture(QFuture<CompareOutcome>());
  if (out.read && !previous_) previous_ = std::move(out.read);
  const bool had = comparison_ != nullptr;
  comparison_ = std::move(out.made);
  Fill();
  if (!out.fault.isEmpty()) SetMessage(out.fault);
  if (had || comparison_) emit ComparisonChanged();
  emit Compared();
}

bool ComparisonPage::IsComparing() const { return awaited_ != 0; }

void ComparisonPage::TakeMinGrowth() {
  double taken = 0;
  try {
    taken = ParseLeastRate(min_growth_field_->text(), decimal_);
  } catch (const Error& e) {
    // The rates stay those of the last good value, and the line says so.
    message_->setText(QString::fromUtf8(e.what()) +
                      QString::fromUtf8(" Tabela i plan zostają przy tempie ") +
                      Number(min_growth_, 3) + QString::fromUtf8(" mm/rok."));
    return;
  }
  const bool same = taken == min_growth_;
  min_growth_ = taken;
  if (!comparison_) {
    // No table to fill: a reason shown for the comparison stays, a
    // refusal of the rate goes.
    if (path_.isEmpty()) SetMessage(Summary());
    return;
  }
  if (same) {
    // The same rate ("0,10" for "0,1", or typed back after a refusal):
    // nothing to fill or plan again, only the refusal to take back.
    SetMessage(Summary());
    return;
  }
  Fill();
  emit ComparisonChanged();
}

void ComparisonPage::Fill() {
  FillTable();
  SetMessage(Summary());
  chart_->Show(comparison_, decimal_);
}

// As the batch command's line, with the window's decimal mark:
//   "porównanie z stary.csv (lat 3,00): spoin sparowanych 120, nowych 4,
//    nieodnalezionych 1, rozrzut 0,042 m; wad sparowanych 950, nowych 40,
//    nieodnalezionych 31; najmniejsze tempo 0,100 mm/rok"
// and for a comparison that failed
//   "Porównania z stary.csv (lat 3,00) nie wykonano: <the reason>"
QString ComparisonPage::Summary() const {
  if (!comparison_) {
    return path_.isEmpty()
               ? QString::fromUtf8("Wybierz poprzedni przebieg tej linii.")
               : QString();
  }
  const JobComparison& c = *comparison_;
  // The columns of an earlier run left out, above all else.
  std::string warned;
  for (const std::string& warning : c.warnings) {
    warned += "Ostrzeżenie: " + warning + "\n";
  }
  const std::string with =
      c.previous_file + " (lat " + Number(c.years, 2).toStdString() + ")";
  if (c.error) {
    return Utf8(warned + "Porównania z " + with + " nie wykonano: " +
                *c.error);
  }
  std::string line = "porównanie z " + with + ": ";
  if (c.basis == AlignmentBasis::kWelds) {
    line += "spoin sparowanych " + std::to_string(c.welds_matched) +
            ", nowych " + std::to_string(c.welds_new) +
            ", nieodnalezionych " + std::to_string(c.welds_gone);
  } else {
    line += "bez spoin, dopasowanie po wadach";
  }
  line += ", rozrzut " + Number(c.residual_rms_m, 3).toStdString() +
          " m; wad sparowanych " + std::to_string(c.matches.size()) +
          ", nowych " + std::to_string(c.new_slots.size()) +
          ", nieodnalezionych " + std::to_string(c.not_found_again.size());
  // The older pairs of several runs, oldest first, each on its own line.
  std::string older;
  for (const HistoryRun& run : c.history) {
    if (!run.with_next) continue;
    const JobComparison& pair = *run.with_next;
    if (pair.error) {
      older += "Porównania " + run.file + " z " + run.next_file +
               " nie wykonano: " + *pair.error + "\n";
      continue;
    }
    older += "porównanie " + run.file + " z " + run.next_file + ": ";
    older += "spoin sparowanych " + std::to_string(pair.welds_matched) +
             "; wad sparowanych " + std::to_string(pair.matches.size()) +
             ", nowych " + std::to_string(pair.new_slots.size()) +
             ", nieodnalezionych " +
             std::to_string(pair.not_found_again.size()) + "\n";
  }
  if (!c.history.empty() && c.history.size() >= 2) {
    int fitted = 0;
    for (const DefectGrowth& g : c.growth_of_slot) {
      fitted += g.fit == GrowthFit::kLeastSquares;
    }
    line += "; wad znalezionych w co najmniej trzech przebiegach " +
            std::to_string(fitted);
  }
  if (at_once_count_ > 0) {
    line += "; wad do naprawy natychmiast " + std::to_string(at_once_count_);
  }
  // The least rate the table and the plan use, which a refused field does
  // not change.
  line += "; najmniejsze tempo " + Number(min_growth_, 3).toStdString() +
          " mm/rok";
  return Utf8(warned + older + line);
}

// The job's anomalies in their order, each matched one with its partner
// and growth, each new one marked; then the previous run's anomalies not
// found again. A row of the job's defect is keyed by its slot.
void ComparisonPage::FillTable() {
  const auto text = [this](int row, int column, const QString& cell) {
    table_->SetText(row, column, cell);
  };
  const auto number = [this](int row, int column, double value,
                             int decimals) {
    table_->SetNumber(row, column, Number(value, decimals), value);
  };
  const auto whole = [this](int row, int column, int value) {
    table_->SetNumber(row, column, QString::number(value), value);
  };
  const auto empty = [this](int row, int column) {
    table_->SetNumber(row, column, QString(), std::nullopt);
  };
  at_once_count_ = 0;
  if (!comparison_ || comparison_->error) {
    table_->Clear(0);
    SizeColumns();
    return;
  }
  const JobComparison& c = *comparison_;
  // The defects to be repaired at once, judged as "metody" judges them,
  // with the job's values as last computed.
  std::vector<RepairAtOnce> at_once(
      static_cast<std::size_t>(job_.DefectCount) + 1, RepairAtOnce::kNone);
  try {
    const std::vector<MethodSet> sets = AssessJobMethods(job_, user_smts_);
    for (int slot = 1; slot <= job_.DefectCount &&
                       slot <= static_cast<int>(sets.size());
         ++slot) {
      const MethodInput input =
          MethodInputFor(job_, job_.Defects[slot], user_smts_);
      at_once[static_cast<std::size_t>(slot)] =
          RepairAtOnceOf(sets[static_cast<std::size_t>(slot) - 1], input.depth,
                         input.wall, input.maop);
    }
  } catch (const Error&) {
    // Values the methods refuse: "metody" says why; no row is marked here.
  }
  // Red, with the verdict's reason in short (the trail gives it whole).
  const auto mark = [this, &at_once](int row, int slot) {
    const char* reason = nullptr;
    switch (at_once[static_cast<std::size_t>(slot)]) {
      case RepairAtOnce::kNone:
        return;
      case RepairAtOnce::kNoMethod:
        reason = "żadna metoda nie ma zastosowania";
        break;
      case RepairAtOnce::kDepthLimit:
        reason = "głębokość już osiągnęła granicę stosowania metody";
        break;
      case RepairAtOnce::kAtMaop:
        reason = "Ps ≤ MAOP już dziś";
        break;
    }
    const QString why =
        QString::fromUtf8("do naprawy natychmiast (pozostała trwałość 0): ") +
        QString::fromUtf8(reason);
    for (int column = 0; column < kColumnCount; ++column) {
      table_->SetBackground(row, column, QBrush(kRepairAtOnce));
      table_->SetToolTip(row, column, why);
    }
    ++at_once_count_;
  };
  table_->Clear(static_cast<int>(c.matches.size() + c.new_slots.size() +
                                 c.not_found_again.size()));
  std::vector<bool> is_new(static_cast<std::size_t>(job_.DefectCount) + 1);
  for (const int slot : c.new_slots) {
    if (slot >= 1 && slot <= job_.DefectCount) {
      is_new[static_cast<std::size_t>(slot)] = true;
    }
  }
  int row = 0;
  for (int slot = 1; slot <= job_.DefectCount; ++slot) {
    const int nr = job_.Defects[slot].Nr;
    if (const JobMatch* m = c.MatchOf(slot)) {
      // The default rate is the plan's; a matched anomaly never takes it.
      const UsedGrowth used = UsedGrowthOf(c, slot, min_growth_, 0);
      whole(row, kNr, nr);
      table_->SetRowKey(row, slot);
      number(row, kDepthGrowth, m->growth.depth_mm_per_year, 3);
      number(row, kUsedRate, used.mm_per_year, 3);
      text(row, kRateSource, QString::fromUtf8(GrowthRuleName(used.rule)));
      number(row, kPreviousDepth, m->previous_depth_mm, 2);
      number(row, kCurrentDepth, m->current_depth_mm, 2);
      number(row, kLengthGrowth, m->growth.length_mm_per_year, 3);
      number(row, kConfidence, m->confidence, 2);
      whole(row, kRow, m->source_row);
      whole(row, kPreviousRow, m->previous_row);
      mark(row, slot);
      ++row;
    } else if (is_new[static_cast<std::size_t>(slot)]) {
      whole(row, kNr, nr);
      table_->SetRowKey(row, slot);
      empty(row, kDepthGrowth);
      empty(row, kUsedRate);
      text(row, kRateSource, QString::fromUtf8("nowa: domyślne"));
      empty(row, kPreviousDepth);
      number(row, kCurrentDepth, job_.Defects[slot].Depth, 2);
      empty(row, kLengthGrowth);
      empty(row, kConfidence);
      whole(row, kRow, RowOf(job_.Defects[slot]));
      empty(row, kPreviousRow);
      mark(row, slot);
      ++row;
    }
  }
  for (const int previous_row : c.not_found_again) {
    for (const int column : {kNr, kDepthGrowth, kUsedRate, kPreviousDepth,
                             kCurrentDepth, kLengthGrowth, kConfidence,
                             kRow}) {
      empty(row, column);
    }
    text(row, kRateSource, QString::fromUtf8("nieodnaleziona"));
    whole(row, kPreviousRow, previous_row);
    ++row;
  }
  table_->SetRowCount(row);
  table_->SortAgain();
  SizeColumns();
}

// Each column as wide as its widest title line or value, a defect number
// never narrower than "1000000": the numbers are read whole, never elided.
void ComparisonPage::SizeColumns() {
  const QFontMetrics cells(table_->font());
  const QFontMetrics titles(table_->horizontalHeader()->font());
  QStyle* style = table_->style();
  // A cell's text margins on both sides and the grid line; a title's
  // margins and the room of the sort mark, so that sorting cuts nothing.
  const int cell_pad =
      2 * (style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr,
                              table_) +
           1) +
      1 + 6;
  const int title_pad =
      2 * style->pixelMetric(QStyle::PM_HeaderMargin, nullptr, table_) +
      style->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, table_) + 8;
  for (int column = 0; column < kColumnCount; ++column) {
    int width = 0;
    for (const QString& line : table_->Title(column).split(QLatin1Char('\n'))) {
      width = std::max(width, titles.horizontalAdvance(line) + title_pad);
    }
    // Numbers of equal length are of equal width: the longest text of each
    // length class is measured, not every cell.
    QString longest = column == kNr ? QStringLiteral("1000000") : QString();
    for (int row = 0; row < table_->rowCount(); ++row) {
      const QString text = table_->Text(row, column);
      if (text.size() > longest.size()) longest = text;
    }
    width = std::max(width, cells.horizontalAdvance(longest) + cell_pad);
    if (column == kRateSource) {
      for (const char* source :
           {"zmierzone", "minimalne", "nowa: domyślne", "nieodnaleziona"}) {
        width = std::max(width, cells.horizontalAdvance(QString::fromUtf8(
                                    source)) + cell_pad);
      }
    }
    table_->setColumnWidth(column, width);
  }
  ShareViews();
}

// The table takes the room of whole columns: its essential ones, and the
// depths too when the chart keeps its least width beside them; the chart
// the rest.
void ComparisonPage::ShareViews() {
  if (views_moved_ || views_->width() <= 0) return;
  const int total = views_->width() - views_->handleWidth();
  int table_width = 2 * table_->frameWidth() +
                    table_->style()->pixelMetric(QStyle::PM_ScrollBarExtent,
                                                 nullptr, table_);
  for (int column = 0; column < kWishedColumns; ++column) {
    const int wider = table_width + table_->columnWidth(column);
    if (column >= kEssentialColumns &&
        total - wider < chart_->minimumWidth()) {
      break;
    }
    table_width = wider;
  }
  views_->setSizes({table_width, std::max(0, total - table_width)});
}

void ComparisonPage::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  ShareViews();
}

}  // namespace tubalis
