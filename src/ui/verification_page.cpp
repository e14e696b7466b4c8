/*
 * Shows one field-verification result (a shared FieldReassessment) as a summary text beside a
 * chart, above a sortable table with one row per field record. Show stores the result and calls
 * Fill, which rewrites the summary, passes the result to the chart and rebuilds every table row
 * into a TResultRows before adopting it whole; SetDecimal refills only when the decimal separator
 * changes. The chart view keeps its own shared pointer and separator and redraws into an image
 * whenever its size changes. Each table row carries its record's defect slot as its key, so a
 * sorted row still maps back to its defect.
 */
#include "ui/verification_page.h"

#include <QBrush>
#include <QColor>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QResizeEvent>
#include <QSet>
#include <QSplitter>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

#include "common/number_forms.h"
#include "planning/field_verification.h"
#include "planning/verification_chart.h"
#include "ui/qt_canvas.h"
#include "ui/result_table.h"

namespace tubalis {
namespace {

// Built from pointer and length, so the view needs no terminating zero.
QString Utf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The height of the summary and the chart at first (at 96 dpi).
constexpr int kTopHeight = 235;

// Red: the tool's depth and the crew's differ by more than both their
// tolerances allow, as the other pages mark what must be seen first.
const QColor kOutsideTolerance(255, 160, 160);

// The order matches ColumnTitles and ColumnTips; kColumns (11) is the count and sizes the rows.
enum Column : int {
  kNr,
  kTallyRow,
  kPosition,
  kShape,
  kDate,
  kIliDepth,
  kMeasured,
  kCompared,
  kCombined,
  kError,
  kWithin,
  kColumns
};

// A "\n" puts a title on two lines in the table header.
QStringList ColumnTitles() {
  return {QStringLiteral("Nr"),
          QStringLiteral("Wiersz\nraportu"),
          QString::fromUtf8("Odległość\n[m]"),
          QStringLiteral("Klasa"),
          QStringLiteral("Data\npomiaru"),
          QString::fromUtf8("Głęb. ILI\n[mm]"),
          QStringLiteral("Zmierzona\n[mm]"),
          QString::fromUtf8("Porównana\n[mm]"),
          QString::fromUtf8("Tol. łączna\n[mm]"),
          QString::fromUtf8("Błąd\n[mm]"),
          QStringLiteral("W\ntolerancji")};
}

// The titles' tooltips: what a column's number is.
QStringList ColumnTips() {
  // An empty entry means no tooltip: the constructor skips it.
  return {QString(),
          QString::fromUtf8("wiersz raportu inspekcji (tally)"),
          QString(),
          QString::fromUtf8("klasa kształtu anomalii wg wymiarów z inspekcji"),
          QString::fromUtf8("data pomiaru w wykopie"),
          QString::fromUtf8("głębokość z inspekcji"),
          QString::fromUtf8("głębokość zmierzona w wykopie"),
          QString::fromUtf8(
              "głębokość zmierzona cofnięta do daty inspekcji przy "
              "zmierzonym tempie (gdzie je znano), z nią porównana "
              "głębokość ILI"),
          QString::fromUtf8("√(tol. ILI² + tol. pomiaru²)"),
          QString::fromUtf8("głębokość ILI − głębokość porównana; ujemny: "
                            "narzędzie podaje płyciej, niż znaleziono"),
          QString::fromUtf8("|błąd| ≤ tolerancja łączna")};
}

// The day as a sortable number: 2022-06-01 -> 20220601.
double DateKey(const CalendarDate& date) {
  // Months and days stay below 100, so the keys sort in calendar order.
  return date.year() * 10000.0 + date.month() * 100.0 + date.day();
}

}  // namespace

VerificationChartView::VerificationChartView(QWidget* parent)
    : QLabel(parent) {
  setAlignment(Qt::AlignCenter);
  // The picture follows the view's size, never the other way round.
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
}

// The view keeps its own shared pointer so it can redraw on a later resize without the page.
void VerificationChartView::Show(
    std::shared_ptr<const FieldReassessment> field, char decimal) {
  field_ = std::move(field);
  decimal_ = decimal;
  Draw();
}

void VerificationChartView::resizeEvent(QResizeEvent* event) {
  QLabel::resizeEvent(event);
  // Only a real size change redraws; the stored picture's size serves as the last size drawn.
  if (event->size() != picture_.size()) Draw();
}

void VerificationChartView::Draw() {
  // expandedTo(1, 1) keeps the image valid while the label is zero-sized, such as before it is
  // first shown.
  picture_ = QImage(size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
  picture_.fill(Qt::white);
  // With no result the picture stays plain white.
  if (field_) {
    TQtCanvas canvas(&picture_);
    DrawVerificationChart(canvas, *field_, picture_.width(), picture_.height(),
                          decimal_);
  }
  setPixmap(QPixmap::fromImage(picture_));
}

VerificationPage::VerificationPage(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("VerificationPage"));
  Summary = new QLabel(this);
  Summary->setObjectName(QStringLiteral("VerificationSummary"));
  // The file's name and the note are shown as written, never as markup.
  Summary->setTextFormat(Qt::PlainText);
  Summary->setWordWrap(true);
  Summary->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  Summary->setTextInteractionFlags(Qt::TextSelectableByMouse);
  Chart = new VerificationChartView(this);
  Chart->setObjectName(QStringLiteral("VerificationChart"));
  Table = new TResultTable(ColumnTitles(), this);
  Table->setObjectName(QStringLiteral("VerificationTable"));
  // Only columns with a non-empty tip get a title tooltip.
  const QStringList tips = ColumnTips();
  for (int column = 0; column < kColumns; ++column) {
    if (!tips[column].isEmpty()) Table->SetTitleToolTip(column, tips[column]);
  }

  // The summary beside the chart above the table; the chart needs about
  // 420 x 230 pixels for its axes, points and legend to read, the table
  // the rest, and the user may move the line between them.
  auto* top = new QWidget(this);
  auto* summary_and_chart = new QHBoxLayout(top);
  summary_and_chart->setContentsMargins(0, 0, 0, 0);
  summary_and_chart->addWidget(Summary, 2);
  summary_and_chart->addWidget(Chart, 3);
  auto* views = new QSplitter(Qt::Vertical, this);
  views->setObjectName(QStringLiteral("VerificationViews"));
  views->addWidget(top);
  views->addWidget(Table);
  // Neither pane can be dragged shut; with stretch 0 and 1, extra height goes to the table while
  // the top keeps its starting kTopHeight.
  views->setChildrenCollapsible(false);
  views->setStretchFactor(0, 0);
  views->setStretchFactor(1, 1);
  views->setSizes({kTopHeight, kTopHeight});
  auto* page = new QVBoxLayout(this);
  page->setContentsMargins(4, 4, 4, 4);
  page->addWidget(views);
  // Starts in the empty state: the "no measurements" summary, a blank chart and no rows.
  Show(nullptr);
}

void VerificationPage::SetDecimal(char decimal) {
  // An unchanged separator skips a full rebuild of summary, chart and table.
  if (decimal == decimal_) return;
  decimal_ = decimal;
  Fill();
}

void VerificationPage::Show(std::shared_ptr<const FieldReassessment> field) {
  field_ = std::move(field);
  Fill();
  // Emitted after Fill, so receivers see the new rows.
  emit Shown();
}

QString VerificationPage::Number(double value, int digits) const {
  // The separator is passed through as decimal_, so a page set to ',' shows "12,50" for 12.5 with
  // digits 2.
  return QString::fromLatin1(FormatFixed(
      value, {.precision = 15, .digits = digits, .decimal = decimal_}));
}

// A fraction in 0..1 as per cent with one decimal: 0.84 -> "84,0 %".
QString VerificationPage::Percent(double fraction) const {
  return Number(100.0 * fraction, 1) + QString::fromUtf8(" %");
}

QString VerificationPage::SummaryText() const {
  if (!field_) return QString::fromUtf8("Nie wczytano pomiarów z wykopów.");
  const FieldReassessment& f = *field_;
  const VerificationFigures& v = f.figures;
  // A missing value shows as an em dash instead of a number and unit.
  const auto mm = [this](const std::optional<double>& value) {
    return value ? Number(*value, 2) + QString::fromUtf8(" mm")
                 : QString::fromUtf8("—");
  };
  const QString general_confidence =
      QString::fromLatin1(FormatGeneral(v.confidence, decimal_));
  const QString general_certainty =
      QString::fromLatin1(FormatGeneral(v.certainty, decimal_));
  QStringList lines;
  lines << QString::fromUtf8("Pomiary z pliku ") +
               QString::fromStdString(f.settings.file) + QLatin1Char('.');
  QString counts = QString::fromUtf8("Zmierzonych anomalii: %1, w tolerancji "
                                     "łącznej: %2")
                       .arg(v.all.n)
                       .arg(v.all.within);
  // The percentage is added only when the fraction exists.
  if (v.all.fraction) counts += QStringLiteral(" (") + Percent(*v.all.fraction) + QLatin1Char(')');
  lines << counts + QLatin1Char('.');
  // The confidence-interval line appears only when an interval was computed.
  if (v.interval) {
    lines << QString::fromUtf8("Przedział Agresti–Coulla przy ufności %1 %: "
                               "%2 – %3; deklarowana pewność %4 %.")
                 .arg(general_confidence, Percent(v.interval->lower),
                      Percent(v.interval->upper), general_certainty);
  }
  lines << QString::fromUtf8("Wynik: ") +
               (v.outcome ? Utf8(VerificationOutcomeText(*v.outcome))
                          : QString::fromUtf8("brak")) +
               QLatin1Char('.');
  lines << QString::fromUtf8("Błąd średni (ILI − teren) %1, odchylenie "
                             "standardowe błędu s_e %2, s narzędzia %3.")
               .arg(mm(v.all.bias_mm), mm(v.all.sd_mm), mm(f.tool_sd_mm));
  lines << QString::fromUtf8("Niezmierzone anomalie po weryfikacji w terenie: "
                             "głębokości głębsze o %1, poszerzonych "
                             "tolerancji %2.")
               .arg(mm(f.depth_shift_mm))
               .arg(f.widened);
  // The note becomes its own last line only when it has text.
  if (!v.note.empty()) lines << QString::fromStdString(v.note);
  return lines.join(QLatin1Char('\n'));
}

void VerificationPage::Fill() {
  Summary->setText(SummaryText());
  Chart->Show(field_, decimal_);
  if (!field_) {
    // With no result the table is emptied and the columns fitted to their titles alone.
    Table->Clear(0);
    FitColumns();
    return;
  }
  const FieldReassessment& f = *field_;
  const Job& job = *f.assessed;
  // The report-row column is filled only for tally jobs with a positive source row; otherwise it
  // has no key and sorts last.
  const bool tally = IsTallyJob(job);
  TResultRows rows(kColumns, static_cast<int>(f.records.size()));
  int row = 0;
  for (const FieldRecord& r : f.records) {
    // Each record's slot indexes the assessed job's defects.
    const TDefect& d = job.Defects[r.slot];
    // The text is formatted but the key is the raw value, so 1234.5 shown as "1234,50" still sorts
    // as 1234.5.
    const auto number = [&](int column, double value, int digits) {
      rows.SetNumber(row, column, Number(value, digits), value);
    };
    rows.SetNumber(row, kNr, QString::number(d.Nr), d.Nr);
    if (tally && d.SourceRow > 0) {
      rows.SetNumber(row, kTallyRow, QString::number(d.SourceRow),
                     d.SourceRow);
    } else {
      rows.SetNumber(row, kTallyRow, QString(), std::nullopt);
    }
    number(kPosition, d.Position, 2);
    // A record without a shape class gets an empty text, which sorts last.
    rows.SetText(row, kShape, r.shape ? Utf8(ShapeClassName(*r.shape))
                                      : QString());
    if (r.date) {
      rows.SetNumber(row, kDate, QString::fromStdString(r.date->ToString()),
                     DateKey(*r.date));
    } else {
      rows.SetNumber(row, kDate, QString(), std::nullopt);
    }
    number(kIliDepth, r.ili_depth_mm, 2);
    number(kMeasured, r.depth_mm, 2);
    number(kCompared, r.compared_depth_mm, 2);
    number(kCombined, r.combined_tolerance_mm, 2);
    number(kError, r.error_mm, 2);
    rows.SetText(row, kWithin, r.within ? QStringLiteral("tak")
                                        : QStringLiteral("nie"));
    if (r.taken_back) {
      rows.SetToolTip(row, kCompared,
                      QString::fromUtf8("cofnięta do daty inspekcji przy "
                                        "zmierzonym tempie"));
    }
    if (r.through_wall) {
      rows.SetToolTip(row, kMeasured,
                      QString::fromUtf8("głębokość zmierzona sięga ścianki: "
                                        "do naprawy natychmiast"));
    }
    // A row outside tolerance is shaded red in every column, not only the error cell.
    if (!r.within) {
      for (int column = 0; column < kColumns; ++column) {
        rows.SetBackground(row, column, QBrush(kOutsideTolerance));
      }
    }
    // The key is the defect slot, so RowOfKey finds the record after any sort.
    rows.SetRowKey(row, r.slot);
    ++row;
  }
  // Updates stay off across the adopt and the width fitting, so the view repaints once with the
  // final widths.
  Table->setUpdatesEnabled(false);
  Table->Adopt(std::move(rows));
  FitColumns();
  Table->setUpdatesEnabled(true);
}

void VerificationPage::FitColumns() {
  const QFontMetrics cells = Table->fontMetrics();
  const QFontMetrics titles = Table->horizontalHeader()->fontMetrics();
  QStyle* style = Table->style();
  // A cell's text stands inside a margin on either side and the grid's
  // line; a title beside its sorting arrow.
  const int cell_margin =
      2 * (style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, Table) +
           1) +
      1 + 4;
  // Both header margins, the sort arrow's size and 4 pixels of slack.
  const int title_margin =
      2 * style->pixelMetric(QStyle::PM_HeaderMargin, nullptr, Table) +
      style->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, Table) + 4;
  for (int column = 0; column < kColumns; ++column) {
    int width = 0;
    // Each title line is measured separately; the widest line counts.
    for (const QString& line : Table->Title(column).split(QLatin1Char('\n'))) {
      width = std::max(width, titles.horizontalAdvance(line) + title_margin);
    }
    // Each distinct text is measured once, so repeated values such as "tak" and "nie" cost one
    // measurement per column.
    QSet<QString> texts;
    for (int row = 0; row < Table->rowCount(); ++row) {
      texts.insert(Table->Text(row, column));
    }
    for (const QString& text : texts) {
      width = std::max(width, cells.horizontalAdvance(text) + cell_margin);
    }
    Table->setColumnWidth(column, width);
  }
}

}  // namespace tubalis
