#include "ui/comparison_page.h"

#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "common/error.h"
#include "common/number_forms.h"
#include "compare/depth_chart.h"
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
    DrawGrowthChart(canvas, *comparison_, picture_.width(), picture_.height(),
                    decimal_);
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
  auto* views = new QSplitter(Qt::Horizontal, this);
  views->addWidget(table_);
  views->addWidget(chart_);
  auto* page = new QVBoxLayout(this);
  page->setContentsMargins(4, 4, 4, 4);
  page->addLayout(fields);
  page->addWidget(message_);
  page->addWidget(views, 1);

  connect(choose_, &QPushButton::clicked, this,
          [this] { ChoosePreviousRun(); });
  connect(years_, &QLineEdit::textChanged, this, [this] { Recompare(); });
  connect(min_growth_field_, &QLineEdit::textChanged, this,
          [this] { TakeMinGrowth(); });
  Fill();
}

void ComparisonPage::ChoosePreviousRun() {
  const std::optional<QString> path = dialogs_.ChoosePreviousRun(this);
  if (path) CompareWith(*path);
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
      made = std::make_shared<const JobComparison>(
          previous_ ? ComparePreviousJob(*previous_, path, job_, years)
                    : ComparePreviousFile(path, job_, years, &previous_));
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
  return Utf8(line);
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
