#include "ui/comparison_page.h"

#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTableWidget>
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
#include "planning/calendar_date.h"
#include "planning/remaining_life.h"
#include "ui/dialogs.h"
#include "ui/qt_canvas.h"

namespace tubalis {
namespace {

enum Column {
  kNr,
  kRow,
  kPreviousRow,
  kConfidence,
  kPreviousDepth,
  kCurrentDepth,
  kDepthGrowth,
  kLengthGrowth,
  kUsedRate,
  kRateSource,
  kColumnCount
};

QString Utf8(const std::string& text) { return QString::fromStdString(text); }

QString Fixed(double value, int decimals) {
  return Utf8(WriteFixed(value, 0, decimals));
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
    throw InputError("Liczba lat między przebiegami „" + years_text +
                     "” nie jest liczbą.");
  }
  CheckYears(years);
  return years;
}

void SetRow(QTableWidget* table, int row, const QStringList& cells) {
  for (int column = 0; column < cells.size(); ++column) {
    table->setItem(row, column, new QTableWidgetItem(cells[column]));
  }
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
  message_->setTextFormat(Qt::PlainText);
  message_->setWordWrap(true);
  table_ = new QTableWidget(0, kColumnCount, this);
  table_->setObjectName(QStringLiteral("ComparisonTable"));
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Titles on two lines, so that the narrow pane beside the chart shows
  // several columns at once.
  table_->setHorizontalHeaderLabels(
      {QStringLiteral("Nr"), QStringLiteral("Wiersz"),
       QStringLiteral("Wiersz\npoprzedni"), QString::fromUtf8("Pewność"),
       QString::fromUtf8("Głębokość\npoprzednia [mm]"),
       QString::fromUtf8("Głębokość\nobecna [mm]"),
       QString::fromUtf8("Wzrost głęb.\n[mm/rok]"),
       QString::fromUtf8("Wzrost dług.\n[mm/rok]"),
       QString::fromUtf8("Tempo użyte\n[mm/rok]"),
       QString::fromUtf8("Źródło tempa")});
  table_->verticalHeader()->hide();
  table_->resizeColumnsToContents();
  chart_ = new GrowthChartView(this);
  chart_->setObjectName(QStringLiteral("ComparisonChart"));
  add_earlier_ =
      new QPushButton(QString::fromUtf8("Dodaj wcześniejszy przebieg…"), this);
  add_earlier_->setObjectName(QStringLiteral("ComparisonAddEarlier"));
  remove_earlier_ =
      new QPushButton(QString::fromUtf8("Usuń zaznaczony przebieg"), this);
  remove_earlier_->setObjectName(QStringLiteral("ComparisonRemoveEarlier"));
  earlier_ = new QTableWidget(0, 2, this);
  earlier_->setObjectName(QStringLiteral("ComparisonEarlierRuns"));
  earlier_->setHorizontalHeaderLabels(
      {QString::fromUtf8("Wcześniejszy przebieg"),
       QString::fromUtf8("Data (RRRR-MM-DD)")});
  earlier_->verticalHeader()->hide();
  earlier_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
  earlier_->horizontalHeader()->setSectionResizeMode(
      1, QHeaderView::ResizeToContents);
  earlier_->setMaximumHeight(earlier_->fontMetrics().height() * 6);
  date_ = new QLineEdit(this);
  date_->setObjectName(QStringLiteral("ComparisonDate"));
  date_->setPlaceholderText(QStringLiteral("RRRR-MM-DD"));
  date_->setMaximumWidth(
      date_->fontMetrics().horizontalAdvance(QStringLiteral("RRRR-MM-DD")) +
      24);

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
  auto* views = new QSplitter(Qt::Horizontal, this);
  views->addWidget(table_);
  views->addWidget(chart_);
  auto* page = new QVBoxLayout(this);
  page->setContentsMargins(4, 4, 4, 4);
  page->addLayout(fields);
  page->addLayout(history);
  page->addWidget(message_);
  page->addWidget(views, 1);

  connect(choose_, &QPushButton::clicked, this,
          [this] { ChoosePreviousRun(); });
  connect(years_, &QLineEdit::textChanged, this, [this] { Recompare(); });
  connect(add_earlier_, &QPushButton::clicked, this,
          [this] { ChooseEarlierRun(); });
  connect(remove_earlier_, &QPushButton::clicked, this, [this] {
    const int row = earlier_->currentRow();
    if (row < 0) return;
    earlier_->removeRow(row);
    Recompare();
  });
  connect(earlier_, &QTableWidget::cellChanged, this,
          [this] { Recompare(); });
  connect(date_, &QLineEdit::textChanged, this, [this] { Recompare(); });
  connect(min_growth_field_, &QLineEdit::textChanged, this,
          [this] { TakeMinGrowth(); });
  Fill();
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
  const QSignalBlocker quiet(earlier_);
  const int row = earlier_->rowCount();
  earlier_->insertRow(row);
  // The file name is the user's own text: shown as it is, not editable.
  auto* file = new QTableWidgetItem(path);
  file->setFlags(file->flags() & ~Qt::ItemIsEditable);
  earlier_->setItem(row, 0, file);
  earlier_->setItem(row, 1, new QTableWidgetItem(date));
  Recompare();
}

std::vector<EarlierRun> ComparisonPage::EarlierRuns(
    double previous_years) const {
  const std::string previous = QFile::encodeName(path_).toStdString();
  const QString current_text = date_->text().trimmed();
  if (current_text.isEmpty()) {
    throw InputError(
        "Podaj datę bieżącego przebiegu (RRRR-MM-DD): od niej liczą się lata "
        "wcześniejszych przebiegów.");
  }
  std::optional<CalendarDate> current;
  try {
    current = CalendarDate::Parse(current_text.toStdString());
  } catch (const InputError&) {
    throw InputError("Data bieżącego przebiegu „" + current_text.toStdString() +
                     "” nie jest datą RRRR-MM-DD.");
  }
  std::vector<EarlierRun> runs;
  for (int row = 0; row < earlier_->rowCount(); ++row) {
    const QString path = earlier_->item(row, 0)->text();
    const std::string name = path.toStdString();
    const QTableWidgetItem* date_item = earlier_->item(row, 1);
    const QString text = date_item ? date_item->text().trimmed() : QString();
    if (text.isEmpty()) {
      throw InputError("Podaj datę przebiegu „" + name + "” (RRRR-MM-DD).");
    }
    std::optional<CalendarDate> date;
    try {
      date = CalendarDate::Parse(text.toStdString());
    } catch (const InputError&) {
      throw InputError("Data przebiegu „" + name + "” „" + text.toStdString() +
                       "” nie jest datą RRRR-MM-DD.");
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
                         text.toStdString() + ".");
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
  if (!comparison_) return;
  comparison_.reset();
  Fill();
  emit ComparisonChanged();
}

void ComparisonPage::SetDecimal(char decimal) {
  decimal_ = decimal;
  chart_->Show(comparison_, decimal_);
}

// Every way to no comparison ends the one shown: a plan must never keep
// rates measured with years the field no longer holds.
void ComparisonPage::Recompare() {
  if (path_.isEmpty()) return;
  std::shared_ptr<const JobComparison> made;
  QString fault;
  if (!job_.DataLoaded || job_.DefectCount <= 0) {
    fault = QString::fromUtf8("Brak danych: otwórz plik i oblicz.");
  } else {
    try {
      const double years = ParseYears(years_->text());
      const std::string path = QFile::encodeName(path_).toStdString();
      // Read at the first comparison with good years and kept; a run that
      // could not be read is tried again at the next, so that a mended
      // file is taken.
      if (earlier_->rowCount() > 0) {
        // Several runs: each read at every comparison, as their dates
        // change.
        made = std::make_shared<const JobComparison>(
            CompareHistory(EarlierRuns(years), job_));
      } else {
        made = std::make_shared<const JobComparison>(
            previous_ ? ComparePreviousJob(*previous_, path, job_, years)
                      : ComparePreviousFile(path, job_, years, &previous_));
      }
    } catch (const Error& e) {
      fault = QString::fromUtf8(e.what());
    }
  }
  const bool had = comparison_ != nullptr;
  comparison_ = std::move(made);
  Fill();
  if (!fault.isEmpty()) message_->setText(fault);
  if (had || comparison_) emit ComparisonChanged();
}

void ComparisonPage::TakeMinGrowth() {
  try {
    min_growth_ = ParseGrowthRate(PointDecimal(min_growth_field_->text()));
  } catch (const Error& e) {
    // The rates stay those of the last good value.
    message_->setText(QString::fromUtf8("Najmniejsze tempo: ") +
                      QString::fromUtf8(e.what()));
    return;
  }
  Fill();
  if (comparison_) emit ComparisonChanged();
}

void ComparisonPage::Fill() {
  message_->setText(Summary());
  FillTable();
  chart_->Show(comparison_, decimal_);
}

// As the batch command's line, with the window's decimal mark:
//   "porównanie z stary.csv (lat 3): spoin sparowanych 120, nowych 4,
//    nieodnalezionych 1, rozrzut 0.042 m; wad sparowanych 950, nowych 40,
//    nieodnalezionych 31"
QString ComparisonPage::Summary() const {
  if (!comparison_) {
    return path_.isEmpty()
               ? QString::fromUtf8("Wybierz poprzedni przebieg tej linii.")
               : QString();
  }
  const JobComparison& c = *comparison_;
  std::string line = "porównanie z " + c.previous_file + " (lat " +
                     FormatGeneral(c.years, decimal_) + "): ";
  if (c.error) return Utf8(line + "niewykonane: " + *c.error);
  if (c.basis == AlignmentBasis::kWelds) {
    line += "spoin sparowanych " + std::to_string(c.welds_matched) +
            ", nowych " + std::to_string(c.welds_new) +
            ", nieodnalezionych " + std::to_string(c.welds_gone);
  } else {
    line += "bez spoin, dopasowanie po wadach";
  }
  std::string spread = WriteFixed(c.residual_rms_m, 0, 3);
  std::replace(spread.begin(), spread.end(), '.', decimal_);
  line += ", rozrzut " + spread +
          " m; wad sparowanych " + std::to_string(c.matches.size()) +
          ", nowych " + std::to_string(c.new_slots.size()) +
          ", nieodnalezionych " + std::to_string(c.not_found_again.size());
  // The older pairs of several runs, oldest first, each on its own line.
  std::string older;
  for (const HistoryRun& run : c.history) {
    if (!run.with_next) continue;
    const JobComparison& pair = *run.with_next;
    older += "porównanie " + run.file + " z " + run.next_file + ": ";
    if (pair.error) {
      older += "niewykonane: " + *pair.error + "\n";
      continue;
    }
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
  return Utf8(older + line);
}

// The job's anomalies in their order, each matched one with its partner
// and growth, each new one marked; then the previous run's anomalies not
// found again.
void ComparisonPage::FillTable() {
  table_->setRowCount(0);
  if (!comparison_ || comparison_->error) return;
  const JobComparison& c = *comparison_;
  table_->setRowCount(static_cast<int>(
      c.matches.size() + c.new_slots.size() + c.not_found_again.size()));
  std::vector<bool> is_new(static_cast<std::size_t>(job_.DefectCount) + 1);
  for (const int slot : c.new_slots) {
    if (slot >= 1 && slot <= job_.DefectCount) {
      is_new[static_cast<std::size_t>(slot)] = true;
    }
  }
  int row = 0;
  for (int slot = 1; slot <= job_.DefectCount; ++slot) {
    const QString nr = QString::number(job_.Defects[slot].Nr);
    if (const JobMatch* m = c.MatchOf(slot)) {
      // The default rate is the plan's; a matched anomaly never takes it.
      const UsedGrowth used = UsedGrowthOf(c, slot, min_growth_, 0);
      SetRow(table_, row++,
             {nr, QString::number(m->source_row),
              QString::number(m->previous_row), Fixed(m->confidence, 2),
              Fixed(m->previous_depth_mm, 2), Fixed(m->current_depth_mm, 2),
              Fixed(m->growth.depth_mm_per_year, 3),
              Fixed(m->growth.length_mm_per_year, 3),
              Fixed(used.mm_per_year, 3),
              QString::fromUtf8(GrowthRuleName(used.rule))});
    } else if (is_new[static_cast<std::size_t>(slot)]) {
      SetRow(table_, row++,
             {nr, QString::number(RowOf(job_.Defects[slot])), QString(),
              QString(), QString(), Fixed(job_.Defects[slot].Depth, 2),
              QString(), QString(), QString(),
              QString::fromUtf8("nowa: domyślne")});
    }
  }
  for (const int previous_row : c.not_found_again) {
    SetRow(table_, row++,
           {QString(), QString(), QString::number(previous_row), QString(),
            QString(), QString(), QString(), QString(), QString(),
            QString::fromUtf8("nieodnaleziona")});
  }
  table_->setRowCount(row);
}

}  // namespace tubalis
