#include "ui/release_away.h"
#include "ui/work_pool.h"
#include "ui/form1.h"

#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFutureWatcher>
#include <QPromise>
#include <QThreadPool>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <optional>
#include <string>

#include "actions/compute_action.h"
#include "methods/defect_input.h"
#include "assessment/pressure.h"
#include "common/codepage.h"
#include "common/error.h"
#include "job/data_file.h"
#include "tally/tally.h"
#include "listings/result_grid.h"
#include "ui/comparison_page.h"
#include "ui/dialogs.h"
#include "ui/error_report.h"
#include "ui/plan_page.h"
#include "ui/result_table.h"
#include "ui/field_value.h"
#include "ui/image_view.h"
#include "ui/locale_separators.h"
#include "ui/mask_edit.h"
#include "ui/methods_page.h"
#include "ui/string_grid.h"
#include "ui/verification_page.h"
#include "ui/window_work.h"

// Resources of a static library are registered by name, outside any
// namespace.
static void InitTubalisResources() { Q_INIT_RESOURCE(tubalis); }

namespace tubalis {
namespace {

// The layout is drawn at 120 pixels per inch.
constexpr double kLayoutPixelsPerInch = 120.0;
// "MS Sans Serif" and Arial are not on Linux; Liberation Sans has Arial's
// metrics, in which a blank is half as wide as a digit.
const char kSansFamily[] = "Liberation Sans";
const char kTitle[] = "TUBALIS";

QString FromCp1250(const std::string& cp1250) {
  return QString::fromStdString(Cp1250ToUtf8(cp1250));
}

constexpr int kGridColumnWidths[kResultGridColumns] = {30, 104, 44, 44, 68,
                                                       82, 84,  86, 82, 60};

const char* const kMemoLines[] = {
    "Liczby zostały także zapisane w plikach tekstowych:",
    "    *.wyn - sformatowany spacjami do otwierania Notatnikiem,",
    "    *.tab - sformatowany tabulatorami do otwierania Wordem i zamiany na "
    "tabelę.",
    "Wykresy zostały zapisane jako rysunki wektorowe, którym można w Wordzie "
    "zmieniać rozmiary, poddawać edycji, zmieniać położenia poszcz. "
    "elementów, ",
    "zmieniać grubości linii, dodawać nowe elementy - bez straty jakości:",
    "   *1.wmf - plik rysunku z wadami krótkimi",
    "   *2.wmf - plik rysunku z wadami długimi",
};

// Runs `work` on a thread of the pool, its result handed to `watcher`.
template <typename Outcome, typename Work>
void StartOnPool(QFutureWatcher<Outcome>* watcher, Work work) {
  auto promise = std::make_shared<QPromise<Outcome>>();
  promise->start();
  watcher->setFuture(promise->future());
  WindowWorkPool()->start(
      [promise, work = std::move(work)]() mutable {
        promise->addResult(work());
        promise->finish();
      });
}

// The result a watcher's future holds; null when it holds none.
template <typename Outcome>
Outcome TakeResult(QFutureWatcher<Outcome>* watcher) {
  if (!watcher->future().isValid() || watcher->future().resultCount() == 0) {
    return nullptr;
  }
  return watcher->future().takeResult();
}

}  // namespace

TForm1::TForm1(TDialogs* dialogs, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint),
      job_(std::make_unique<Job>()),
      own_dialogs_(dialogs ? nullptr : std::make_unique<TDialogs>()),
      dialogs_(dialogs ? dialogs : own_dialogs_.get()) {
  InitTubalisResources();
  setObjectName(QStringLiteral("Form1"));
  const QScreen* screen = QGuiApplication::primaryScreen();
  scale_ =
      (screen ? screen->logicalDotsPerInch() : 96.0) / kLayoutPixelsPerInch;
  setWindowTitle(QString::fromLatin1(kTitle));
  setWindowIcon(QIcon(QStringLiteral(":/tubalis/tubalis.xpm")));
  QFont font(QString::fromLatin1(kSansFamily));
  font.setPixelSize(Scaled(13));
  setFont(font);

  SetupTopStrip();
  SetupFileGroup();
  SetupFieldGroup();
  SetupPages();
  SetupJointNotes();
  SetupWorkStatus();
  ConnectHandlers();
  FormCreate();
  FitToControls();
  MaskEdit1->setFocus(Qt::OtherFocusReason);
}

TForm1::~TForm1() = default;

int TForm1::Scaled(int pixels) const {
  // As Windows' MulDiv: to the nearest pixel, halves away from zero.
  const double scaled = pixels * scale_;
  return static_cast<int>(scaled < 0 ? scaled - 0.5 : scaled + 0.5);
}

QLabel* TForm1::MakeLabel(QWidget* parent, const char* name, int left, int top,
                          int width, int height, const QString& text) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QString::fromLatin1(name));
  // File data can hold any character; it is never read as markup.
  label->setTextFormat(Qt::PlainText);
  label->setGeometry(Scaled(left), Scaled(top), Scaled(width), Scaled(height));
  return label;
}

void TForm1::SetupTopStrip() {
  SpeedButton1 = new QToolButton(this);
  SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
  SpeedButton1->setFocusPolicy(Qt::NoFocus);
  SpeedButton1->setIcon(QIcon(QStringLiteral(":/tubalis/folder_open.xpm")));
  SpeedButton1->setIconSize(QSize(16, 16));
  SpeedButton1->setGeometry(Scaled(0), Scaled(8), Scaled(23), Scaled(22));

  Button1 = new QPushButton(QStringLiteral("Obliczenia"), this);
  Button1->setObjectName(QStringLiteral("Button1"));
  Button1->setAutoDefault(false);
  Button1->setGeometry(Scaled(864), Scaled(8), Scaled(81), Scaled(33));
}

void TForm1::SetupFileGroup() {
  GroupBox2 = new QGroupBox(QStringLiteral("z pliku danych"), this);
  GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
  GroupBox2->setGeometry(Scaled(32), Scaled(0), Scaled(545), Scaled(81));

  Label3 = MakeLabel(GroupBox2, "Label3", 16, 24, 201, 17);
  Label4 = MakeLabel(GroupBox2, "Label4", 248, 24, 273, 17);
  Label1 = MakeLabel(GroupBox2, "Label1", 16, 48, 111, 16,
                     QStringLiteral("średnica rurociągu"));
  Label2 = MakeLabel(GroupBox2, "Label2", 136, 48, 41, 17);
  Label9 =
      MakeLabel(GroupBox2, "Label9", 184, 48, 30, 16, QStringLiteral("[mm]"));
  Label10 = MakeLabel(GroupBox2, "Label10", 248, 48, 181, 16,
                      QStringLiteral("ciśnienie projektowe rurociągu"));
  Label11 = MakeLabel(GroupBox2, "Label11", 432, 48, 41, 17);
  Label12 =
      MakeLabel(GroupBox2, "Label12", 480, 48, 36, 16, QStringLiteral("[MPa]"));
  for (QLabel* shown : {Label3, Label4, Label2, Label11}) {
    shown->setAutoFillBackground(true);
    QPalette palette = shown->palette();
    palette.setColor(QPalette::Window, Qt::white);
    shown->setPalette(palette);
  }
  Label2->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  Label11->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

void TForm1::SetupFieldGroup() {
  GroupBox1 = new QGroupBox(QStringLiteral("niezbędne dodatkowe dane"), this);
  GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
  GroupBox1->setGeometry(Scaled(600), Scaled(0), Scaled(249), Scaled(81));

  Label5 = MakeLabel(GroupBox1, "Label5", 8, 24, 137, 16,
                     QStringLiteral("Ciśnienie operacyjne"));
  Label6 =
      MakeLabel(GroupBox1, "Label6", 200, 24, 41, 17, QStringLiteral("[MPa]"));
  Label7 = MakeLabel(GroupBox1, "Label7", 8, 48, 137, 25,
                     QStringLiteral("Granica plastyczności"));
  Label8 =
      MakeLabel(GroupBox1, "Label8", 200, 48, 41, 17, QStringLiteral("[MPa]"));
  Label7->setAlignment(Qt::AlignLeft | Qt::AlignTop);

  // The fields belong to the window, laid over the group box.
  QFont field_font(QString::fromLatin1(kSansFamily));
  field_font.setPixelSize(Scaled(13));
  MaskEdit1 = new TMaskEdit(this);
  MaskEdit1->setObjectName(QStringLiteral("MaskEdit1"));
  MaskEdit1->setGeometry(Scaled(760), Scaled(16), Scaled(33), Scaled(24));
  MaskEdit2 = new TMaskEdit(this);
  MaskEdit2->setObjectName(QStringLiteral("MaskEdit2"));
  MaskEdit2->setGeometry(Scaled(752), Scaled(40), Scaled(41), Scaled(24));
  MaskEdit2->SetText(QStringLiteral("360,0"));
  for (TMaskEdit* field : {MaskEdit1, MaskEdit2}) {
    field->setFont(field_font);
    field->setTextMargins(0, 0, 0, 0);
    field->SetBeep([this] { dialogs_->Beep(); });
    field->raise();
  }
  setTabOrder(MaskEdit1, Button1);
  setTabOrder(Button1, MaskEdit2);
}

void TForm1::SetupPages() {
  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName(QStringLiteral("PageControl1"));
  PageControl1->setGeometry(Scaled(0), Scaled(88), Scaled(945), Scaled(545));
  struct Page {
    QWidget** sheet;
    const char* name;
    const char* caption;
  };
  const Page pages[] = {{&TabSheet1, "TabSheet1", "liczby"},
                        {&TabSheet2, "TabSheet2", "wady krótkie"},
                        {&TabSheet3, "TabSheet3", "wady długie"},
                        {&TabSheet4, "TabSheet4", "zapisane"}};
  for (const Page& page : pages) {
    *page.sheet = new QWidget();
    (*page.sheet)->setObjectName(QString::fromLatin1(page.name));
    PageControl1->addTab(*page.sheet, QString::fromUtf8(page.caption));
  }
  SetupResultGrid();
  Image1 = new TImage(TabSheet2);
  Image1->setObjectName(QStringLiteral("Image1"));
  Image2 = new TImage(TabSheet3);
  Image2->setObjectName(QStringLiteral("Image2"));
  for (auto [sheet, view] :
       {std::pair<QWidget*, QWidget*>{TabSheet1, StringGrid1},
        {TabSheet2, Image1},
        {TabSheet3, Image2}}) {
    auto* fill = new QVBoxLayout(sheet);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(view);
  }
  SetupMemo();
  // After the four result pages: the methods beside B31G, the repair plan
  // and the comparison with the previous run (all hidden until the first
  // computation).
  MethodsPage = new TMethodsPage(*job_, *dialogs_, PageControl1);
  PageControl1->addTab(MethodsPage, QStringLiteral("metody"));
  RepairPlan = new PlanPage(job(), PageControl1);
  PageControl1->addTab(RepairPlan, QStringLiteral("plan napraw"));
  // The tolerance fields stand on "plan napraw"; "metody" shows the ERF at
  // tolerance and PoE by them, and the trail takes the plan's figures.
  connect(RepairPlan, &PlanPage::ToleranceChanged, this,
          [this] { MethodsPage->SetTolerance(RepairPlan->tolerance()); });
  MethodsPage->SetToleranceTrail(
      [this](int slot) -> std::optional<TrailTolerance> {
        if (!RepairPlan->plan()) RepairPlan->Recompute();
        if (!RepairPlan->plan()) return std::nullopt;
        return TrailToleranceOf(RepairPlan->PlannedJob(), *RepairPlan->plan(),
                                slot);
      });
  MethodsPage->SetPartATrail([this](int slot) -> std::string {
    if (!RepairPlan->plan()) RepairPlan->Recompute();
    const auto& plan = RepairPlan->plan();
    if (!plan) return {};
    return ExplainPartA(RepairPlan->PlannedJob(), *plan, plan->part_a, slot,
                        LocaleSeparator());
  });
  RunsComparison = new ComparisonPage(job(), *dialogs_, PageControl1);
  PageControl1->addTab(RunsComparison, QString::fromUtf8("porównanie"));
  FieldVerification = new VerificationPage(PageControl1);
  PageControl1->addTab(FieldVerification, QStringLiteral("weryfikacja"));
  // The measurements loaded on "plan napraw": "metody" shows the job
  // assessed with them, "weryfikacja" the verification.
  connect(RepairPlan, &PlanPage::FieldChanged, this, [this] {
    MethodsPage->SetField(RepairPlan->field());
    FieldVerification->Show(RepairPlan->field());
  });
  // The basis chosen on "metody" plans the repairs too.
  connect(MethodsPage, &TMethodsPage::BasisChanged, RepairPlan,
          &PlanPage::SetBasis);
  connect(MethodsPage, &TMethodsPage::PartAChanged, RepairPlan,
          &PlanPage::SetPartA);
  connect(RunsComparison, &ComparisonPage::ComparisonChanged, this, [this] {
    RepairPlan->SetComparison(RunsComparison->comparison(),
                              RunsComparison->min_growth());
  });
  // The plan, and the comparison's marks of repairs due at once, take the
  // SMTS the page "metody" applies; the trail of a defect in a cluster
  // shows the plan's cluster.
  connect(MethodsPage, &TMethodsPage::SmtsApplied, this, [this] {
    RepairPlan->SetUserSmts(MethodsPage->UserSmts());
    RunsComparison->SetUserSmts(MethodsPage->UserSmts());
  });
  MethodsPage->SetClusterSource(
      [this](int slot) { return RepairPlan->ClusterOfDefect(slot); });
  // The clusters are the plan's: one being made is not awaited, the column
  // is filled once the plan is shown.
  MethodsPage->SetClusterList(
      [this]() -> std::optional<std::vector<std::vector<int>>> {
        RepairPlan->PlanWhenStale();
        if (RepairPlan->IsPlanning()) return std::nullopt;
        std::vector<std::vector<int>> clusters;
        if (const auto& plan = RepairPlan->plan();
            plan &&
            static_cast<int>(plan->defects.size()) == job().DefectCount) {
          for (const ClusterPlan& cluster : plan->clusters) {
            clusters.push_back(cluster.member_slots);
          }
        }
        return clusters;
      });
  connect(RepairPlan, &PlanPage::PlanShown, MethodsPage,
          &TMethodsPage::ClustersReady);
  RepairPlan->SetDialogs(dialogs_);
  // The new pages' tables read as the result grid does: a line of its
  // height.
  for (TResultTable* table : PageControl1->findChildren<TResultTable*>()) {
    table->SetRowHeight(Scaled(20));
  }
  PageControl1->setCurrentIndex(0);
  PageControl1->hide();
  setTabOrder(MaskEdit2, PageControl1);
}

void TForm1::SetupResultGrid() {
  StringGrid1 = new TStringGrid(kResultGridColumns, 11, TabSheet1);
  StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
  QFont grid_font(QString::fromLatin1(kSansFamily));
  grid_font.setPixelSize(Scaled(13));
  StringGrid1->setFont(grid_font);
  StringGrid1->horizontalHeader()->setFont(grid_font);
  for (int c = 0; c < kResultGridColumns; ++c) {
    StringGrid1->SetColumnWidth(c, Scaled(kGridColumnWidths[c]));
  }
  StringGrid1->SetRowHeight(Scaled(20));
}

void TForm1::SetupMemo() {
  Memo2 = new QPlainTextEdit(TabSheet4);
  Memo2->setObjectName(QStringLiteral("Memo2"));
  Memo2->setReadOnly(true);
  QFont memo_font(QString::fromLatin1(kSansFamily));
  memo_font.setPixelSize(Scaled(10));
  Memo2->setFont(memo_font);
  QStringList lines;
  for (const char* line : kMemoLines) lines << QString::fromUtf8(line);
  Memo2->setPlainText(lines.join(QLatin1Char('\n')));
  auto* top = new QVBoxLayout(TabSheet4);
  top->setContentsMargins(0, 0, 0, 0);
  Memo2->setFixedHeight(Scaled(129));
  top->addWidget(Memo2);
  top->addStretch(1);
}

void TForm1::ConnectHandlers() {
  connect(SpeedButton1, &QToolButton::clicked, this,
          &TForm1::SpeedButton1Click);
  connect(MaskEdit2, &TMaskEdit::Change, this, &TForm1::MaskEdit2Change);
  connect(MaskEdit1, &TMaskEdit::Change, this, &TForm1::MaskEdit1Change);
  connect(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
  for (TMaskEdit* field : {MaskEdit1, MaskEdit2}) {
    connect(field, &TMaskEdit::ValidationFailed, this, [this] {
      Guarded([] {
        throw InputError(
            "Invalid input value.  Use escape key to abandon changes");
      });
    });
  }
}

void TForm1::FormCreate() {
  const QLocale locale = QLocale::system();
  locale_separator_ = LocaleSeparatorOf(locale);
  separators_ = LocaleSeparators(locale);
  const QString separator = FromCp1250(std::string(1, locale_separator_));
  // The MAOP field takes up to two digits before the separator, so a design
  // pressure of 10 MPa or more is shown and kept as MAOP.
  MaskEdit1->SetEditMask(QStringLiteral("!90") + separator +
                         QStringLiteral("0;1;_"));
  MaskEdit2->SetEditMask(QStringLiteral("990") + separator +
                         QStringLiteral("9;1; "));
  MethodsPage->SetLocaleSeparator(locale_separator_);
  MethodsPage->SmysChanged(FieldValue(MaskEdit2));
  RunsComparison->SetDecimal(locale_separator_);
  RepairPlan->SetDecimal(locale_separator_);
  FieldVerification->SetDecimal(locale_separator_);
}

void TForm1::FitToControls() {
  QRect used;
  for (QObject* child : children()) {
    auto* widget = qobject_cast<QWidget*>(child);
    if (widget && !widget->isWindow() && !widget->isHidden()) {
      used |= widget->geometry();
    }
  }
  setFixedSize(used.right() + 1, used.bottom() + 1);
  // Centred as the top strip, the window would reach below the screen once
  // the result pages make it grow (the bottom of the table and the charts'
  // d/t axis out of sight); it moves up as far as needed.
  if (!centred_) return;
  if (const QScreen* screen = this->screen()) {
    const QRect area = screen->availableGeometry();
    const QRect frame = frameGeometry();
    const int bottom =
        frame.top() + (frame.height() - geometry().height()) + height() - 1;
    if (bottom > area.bottom()) {
      const int top = frame.top() - (bottom - area.bottom());
      move(frame.left(), std::max(area.top(), top));
    }
  }
}

void TForm1::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (centred_) return;
  centred_ = true;
  if (const QScreen* screen = this->screen()) {
    QRect frame = frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
  }
}

void TForm1::Guarded(const std::function<void()>& action) {
  RunGuarded(*dialogs_, this, action);
}

void TForm1::SpeedButton1Click() {
  Guarded([this] { OpenDataFile(); });
}
void TForm1::MaskEdit2Change() {
  ++job_changes_;
  Guarded([this] { TakeSmys(); });
}
void TForm1::MaskEdit1Change() {
  ++job_changes_;
  Guarded([this] { TakeMaop(); });
}
void TForm1::Button1Click() {
  Guarded([this] { Compute(); });
}

double TForm1::FieldValue(const TMaskEdit* field) const {
  return ReadFieldValue(Utf8ToCp1250(field->Text().toStdString()),
                        locale_separator_);
}

void TForm1::ShowDesignPressure() {
  Label11->setText(
      FromCp1250(FormatGeneral(job_->DesignPressure, locale_separator_)));
}

void TForm1::SetMaopToDesignPressure() {
  // Setting the field runs MaskEdit1Change inside, which arrives at the
  // same MAOP; Maop is then made the design pressure whatever the field
  // could hold.
  MaskEdit1->SetText(
      FromCp1250(FormatPressureField(job_->DesignPressure, locale_separator_)));
  job_->Maop = job_->DesignPressure;
}

// A file refused or a diameter not given leaves the fields, the new pages
// and the comparison as they were; only a file loaded replaces them.
void TForm1::OpenDataFile() {
  const std::optional<QString> path = dialogs_->ChooseDataFile(this);
  if (!path) {
    dialogs_->ShowMessage(this, QStringLiteral("zły format danych"),
                          QStringLiteral("popraw plik danych"));
    job_->DataLoaded = false;
    return;
  }
  if (IsTallyFile(QFile::encodeName(*path).toStdString())) {
    OpenTally(*path);
    return;
  }
  ReadRequest in;
  in.path = QFile::encodeName(*path).toStdString();
  StartReading(*path, std::move(in));
}

// The file is read into a copy of the job on a thread of the pool: the
// window goes on answering and shows the job before until the new one is
// read. A file chosen meanwhile replaces this one, whose result is dropped.
void TForm1::StartReading(const QString& path, ReadRequest in) {
  in.job = std::make_shared<Job>(*job_);
  reading_path_ = path;
  reading_in_ = std::make_shared<ReadRequest>(in);
  reading_request_ = ++requests_;
  StartOnPool(reading_, [in = std::move(in)] {
    return std::make_shared<ReadOutcome>(ReadOffWindow(in));
  });
  ShowWork();
}

void TForm1::FileRead() {
  std::shared_ptr<ReadOutcome> out = TakeResult(reading_);
  if (!out || reading_request_ == 0) {
    ReleaseAway(std::move(out));
    return;
  }
  reading_request_ = 0;
  ShowWork();
  Guarded([this, &out] {
    if (reading_in_->tally) {
      TakeTally(*out);
    } else {
      TakeDataFile(*out);
    }
  });
  ReleaseAway(std::move(out));
  // A tally read again with the diameter asked for is still being read.
  if (!IsReading()) emit FileOpened();
}

void TForm1::AdoptJob(Job&& read) {
  ReleaseAway(std::exchange(*job_, std::move(read)));
  ++job_changes_;
}

// The titles and the diameter are shown as the reader found them, also
// of a file it then refused; a refused file leaves the job not loaded.
void TForm1::TakeDataFile(ReadOutcome& out) {
  for (const ReadAnnouncement& said : out.announced) {
    switch (said.kind) {
      case ReadAnnouncement::Kind::kTitleLine1:
        Label3->setText(FromCp1250(said.text));
        break;
      case ReadAnnouncement::Kind::kTitleLine2:
        Label4->setText(FromCp1250(said.text));
        break;
      case ReadAnnouncement::Kind::kDiameter:
        Label2->setText(
            FromCp1250(FormatGeneral(said.diameter, locale_separator_)));
        break;
    }
  }
  if (out.error) {
    try {
      std::rethrow_exception(out.error);
    } catch (const DataFileError&) {
      job_->DataLoaded = false;
      ++job_changes_;
      dialogs_->ShowMessage(this, QStringLiteral("błąd pliku danych"),
                            QStringLiteral("popraw plik"));
      return;
    }
  }
  AdoptJob(std::move(*out.job));
  NewJobLoaded();
  job_->Smys = FieldValue(MaskEdit2);
  ComputeDesignPressure(*job_);
  ShowDesignPressure();
  SetMaopToDesignPressure();
  MethodsPage->JobLoaded();
  setWindowTitle(windowTitle() + QStringLiteral("  ") + reading_path_);
}

// Another file is loaded: the joints' values of a tally before it end, the
// comparison and the plan were of the job before.
void TForm1::NewJobLoaded() {
  LeaveJointValues();
  RunsComparison->JobReplaced();
  // The measurements were of the anomalies of the file before.
  RepairPlan->DropField();
  RepairPlan->JobChanged();
}

void TForm1::TakeSmys() {
  // The window filling the field itself (another file opened) decides the
  // job's SMYS on its own.
  if (filling_tally_fields_) return;
  if (IsTallyJob(*job_) && job_->DataLoaded) {
    TakeTallySmys();
    return;
  }
  job_->Smys = FieldValue(MaskEdit2);
  MethodsPage->SmysChanged(job_->Smys);
  if (!job_->DataLoaded) return;
  ComputeDesignPressure(*job_);
  ShowDesignPressure();
  SetMaopToDesignPressure();
}

void TForm1::TakeMaop() {
  if (!job_->DataLoaded) return;
  if (IsTallyJob(*job_)) {
    TakeTallyMaop();
    return;
  }
  const double entered = FieldValue(MaskEdit1);
  ApplyMaop(*job_, entered);
  // Only a value lowered to the design pressure is written back (the field
  // then changes and this runs once more, finding nothing to change). A
  // value kept as typed leaves the field alone, so that "12,5" can be typed
  // digit by digit into the two places before the separator.
  if (job_->Maop != entered) {
    MaskEdit1->SetText(
        FromCp1250(FormatPressureField(job_->Maop, locale_separator_)));
  }
}

// The notes take the place of the "[MPa]" beside each field, reaching to
// the group's edge, in a smaller type on two lines: the window keeps its
// size and no control covers another. Made after the pages, so that the
// keyboard order of the controls before them stays as it is.
void TForm1::SetupJointNotes() {
  QFont note_font(QString::fromLatin1(kSansFamily));
  note_font.setPixelSize(Scaled(11));
  MaopNote = MakeLabel(GroupBox1, "MaopNote", 200, 16, 49, 30,
                       QStringLiteral("wg odcinków"));
  SmysNote = MakeLabel(GroupBox1, "SmysNote", 200, 46, 49, 30,
                       QStringLiteral("wg odcinków"));
  for (QLabel* note : {MaopNote, SmysNote}) {
    note->setFont(note_font);
    note->setWordWrap(true);
    note->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    note->hide();
  }
}

void TForm1::ShowJointNote(QLabel* note, QLabel* unit, bool shown) {
  note->setVisible(shown);
  unit->setVisible(!shown);
}

// Opening another file ends the joints' values of a tally: the SMYS field
// gets back the value the job held, the notes go.
void TForm1::LeaveJointValues() {
  if (!SmysNote->isHidden()) {
    filling_tally_fields_ = true;
    MaskEdit2->SetText(FromCp1250(WriteFixed(job_->Smys, 0, 1)).replace(
        QLatin1Char('.'), QLatin1Char(locale_separator_)));
    filling_tally_fields_ = false;
  }
  ShowJointNote(MaopNote, Label6, false);
  ShowJointNote(SmysNote, Label8, false);
  Label6->setText(QStringLiteral("[MPa]"));
  Label8->setText(QStringLiteral("[MPa]"));
  Label6->setToolTip(QString());
  Label8->setToolTip(QString());
}

// A vendor's tally (*.csv, *.xlsx) is read whole or not at all. A report
// without a diameter asks for one; cancelling leaves the job not loaded.
// A refused report shows the reader's sentence, which names the file and
// the row and column at fault. A tolerance column without a unit is taken
// as left out once the plan's tolerance field holds a value, which
// overrides it anyway; the columns left out are said in one box.
void TForm1::OpenTally(const QString& path) {
  ReadRequest in;
  in.path = QFile::encodeName(path).toStdString();
  in.tally = true;
  in.options.tolerance_given = RepairPlan->ToleranceTyped();
  in.options.tolerance_request =
      "albo wpisz tolerancję w polu „Tolerancja [% ścianki]” na stronie "
      "„plan napraw”";
  StartReading(path, std::move(in));
}

void TForm1::TakeTally(ReadOutcome& out) {
  if (out.error) {
    try {
      std::rethrow_exception(out.error);
    } catch (const TallyDiameterMissing&) {
      job_->DataLoaded = false;
      ++job_changes_;
      if (reading_in_->options.diameter) throw;
      const QString path = reading_path_;
      ReadRequest again = *reading_in_;
      again.options.diameter =
          dialogs_->AskDiameter(this, QFileInfo(path).fileName());
      if (!again.options.diameter) return;
      StartReading(path, std::move(again));
      return;
    } catch (const TallyError& e) {
      job_->DataLoaded = false;
      ++job_changes_;
      dialogs_->ShowMessage(this, QStringLiteral("błąd pliku danych"),
                            QString::fromUtf8(e.what()));
      return;
    }
  }
  AdoptJob(std::move(*out.job));
  NewJobLoaded();
  if (!job_->ColumnWarnings.empty()) {
    QStringList lines;
    for (const std::string& warning : job_->ColumnWarnings) {
      lines.push_back(QString::fromUtf8(warning));
    }
    dialogs_->ShowMessage(this, QStringLiteral("ostrzeżenie"),
                          lines.join(QLatin1Char('\n')));
  }
  Label3->setText(FromCp1250(job_->TitleLine1));
  Label4->setText(FromCp1250(job_->TitleLine2));
  Label2->setText(FromCp1250(FormatGeneral(job_->Diameter, locale_separator_)));
  // A joint the report gives no SMYS takes the field's.
  job_->Smys = FieldValue(MaskEdit2);
  smys_typed_ = false;
  maop_typed_ = false;
  ShowTallyFields();
  MethodsPage->JobLoaded();
  setWindowTitle(windowTitle() + QStringLiteral("  ") + reading_path_);
}

// The design pressure and the two fields of a tally job: a field shows the
// one value all defects are assessed with, or stands empty beside its note
// when the joints differ.
void TForm1::ShowTallyFields() {
  ComputeJointDesignPressures(*job_);
  job_->Maop = job_->DesignPressure;
  ShowDesignPressure();
  filling_tally_fields_ = true;
  const bool smys_differs = SmysDiffersBetweenJoints(*job_);
  const bool maop_differs = MaopDiffersBetweenJoints(*job_);
  if (smys_differs) {
    MaskEdit2->SetText(QString());
  } else if (job_->UseJointSmys) {
    MaskEdit2->SetText(FromCp1250(WriteFixed(LowestSmys(*job_), 0, 1))
                           .replace(QLatin1Char('.'),
                                    QLatin1Char(locale_separator_)));
  }
  // One MAOP the field cannot hold (70.7 bar is 7.07 MPa) is not rounded
  // into it: the field stays empty beside the note, as for joints that
  // differ, and the note's tooltip gives the value applied.
  const double maop = LowestMaop(*job_);
  const bool maop_shown = !maop_differs && PressureFitsField(maop);
  MaskEdit1->SetText(
      maop_shown
          ? FromCp1250(FormatPressureField(maop, locale_separator_))
          : QString());
  filling_tally_fields_ = false;
  ShowJointNote(SmysNote, Label8, smys_differs);
  ShowJointNote(MaopNote, Label6, !maop_shown);
  MaopNote->setToolTip(
      maop_differs || maop_shown
          ? QString()
          : QString::fromUtf8("MAOP z raportu: %1 MPa")
                .arg(FromCp1250(FormatGeneral(maop, locale_separator_))));
  // SMTS follows the joints' SMYS, or the one typed for every defect.
  MethodsPage->SmysChanged(job_->Smys);
  MarkAssumedValues();
}

void TForm1::MarkAssumedValues() {
  const std::vector<std::string> assumed =
      IsTallyJob(*job_) ? AssumedValues(*job_, smys_typed_, maop_typed_)
                        : std::vector<std::string>{};
  const auto mark = [&assumed](QLabel* unit, const char* key,
                               const char* reason) {
    const bool shown =
        std::find(assumed.begin(), assumed.end(), key) != assumed.end();
    unit->setText(shown ? QStringLiteral("[MPa]*") : QStringLiteral("[MPa]"));
    unit->setToolTip(shown ? QString::fromUtf8(reason) : QString());
  };
  mark(Label8, "smys_mpa",
       "raport nie podaje SMYS: przyjęto wartość tego pola");
  mark(Label6, "maop_mpa",
       "raport nie podaje ciśnienia operacyjnego: przyjęto MAOP równe "
       "ciśnieniu projektowemu");
}

// A value typed into the SMYS field applies to every defect of the tally.
void TForm1::TakeTallySmys() {
  if (filling_tally_fields_) return;
  // Typed digit by digit into the empty field, the first digits stand
  // apart from the separator; the joints' values hold until a number reads.
  if (!SmysNote->isHidden()) {
    try {
      FieldValue(MaskEdit2);
    } catch (const InputError&) {
      return;
    }
  }
  job_->Smys = FieldValue(MaskEdit2);
  job_->UseJointSmys = false;
  smys_typed_ = true;
  ShowTallyFields();
}

// A value typed into the MAOP field applies to every defect, lowered to
// the design pressure as a text file's is.
void TForm1::TakeTallyMaop() {
  if (filling_tally_fields_) return;
  if (!MaopNote->isHidden()) {
    try {
      FieldValue(MaskEdit1);
    } catch (const InputError&) {
      return;
    }
  }
  const double entered = FieldValue(MaskEdit1);
  job_->UseJointMaop = false;
  maop_typed_ = true;
  ShowJointNote(MaopNote, Label6, false);
  MarkAssumedValues();
  ApplyMaop(*job_, entered);
  if (job_->Maop != entered) {
    MaskEdit1->SetText(
        FromCp1250(FormatPressureField(job_->Maop, locale_separator_)));
  }
}

// The job is assessed, its files written and its table and charts made on
// a thread of the pool from a copy of the job: the window goes on
// answering and shows the last results until the new ones are ready. A
// result of values changed meanwhile (a field typed, another file opened)
// is dropped.
void TForm1::Compute() {
  if (!job_->DataLoaded) {
    MethodsPage->Refresh();
    RepairPlan->JobChanged();
    RunsComparison->Refresh();
    return;
  }
  ComputeRequest in;
  in.job = std::make_shared<Job>(*job_);
  in.decimal = locale_separator_;
  in.separators = separators_;
  in.short_size = Image1->ViewSize();
  in.long_size = Image2->ViewSize();
  computing_changes_ = job_changes_;
  computing_request_ = ++requests_;
  StartOnPool(computing_, [in = std::move(in)] {
    return std::make_shared<ComputeOutcome>(ComputeOffWindow(in));
  });
  ShowWork();
}

void TForm1::ComputeMade() {
  std::shared_ptr<ComputeOutcome> out = TakeResult(computing_);
  if (!out || computing_request_ == 0) {
    ReleaseAway(std::move(out));
    return;
  }
  computing_request_ = 0;
  ShowWork();
  if (computing_changes_ == job_changes_) {
    Guarded([this, &out] { TakeComputed(*out); });
  }
  ReleaseAway(std::move(out));
  emit Computed();
}

// Each step's effect is shown up to the one that failed, as when the
// action ran on the window's thread; only a job not assessed at all stays
// the job before.
void TForm1::TakeComputed(ComputeOutcome& out) {
  if (out.failed_at == ComputeStep::kAssess) {
    std::rethrow_exception(out.error);
  }
  AdoptJob(std::move(*out.job));
  if (out.failed_at == ComputeStep::kListings ||
      out.failed_at == ComputeStep::kGrid) {
    std::rethrow_exception(out.error);
  }
  const auto header = ResultGridHeader();
  StringGrid1->AdoptRows(std::move(out.cells));
  for (int c = 0; c < kResultGridColumns; ++c) {
    StringGrid1->SetCell(c, 0, FromCp1250(header[c]));
  }
  ShowResultPages();
  ShowChart(Image1, out.short_chart);
  ShowChart(Image2, out.long_chart);
  if (out.error) std::rethrow_exception(out.error);
  MethodsPage->Refresh();
  RepairPlan->JobChanged();
  RunsComparison->Refresh();
}

// A picture made at the view's size is shown as made; the view's size
// changed meanwhile (the pages first laid out), it is drawn again here.
void TForm1::ShowChart(TImage* view, ChartOutcome& chart) {
  if (!chart.begun) return;
  if (chart.picture.size() == view->ViewSize()) {
    view->SetPicture(std::move(chart.picture));
    return;
  }
  view->Clear();
  if (chart.metafile) view->Show(*chart.metafile);
}

void TForm1::FillResultGrid() {
  const auto header = ResultGridHeader();
  StringGrid1->Fill(job_->DefectCount + 1, [this](int i, QString* cells) {
    const auto row = ResultGridRow(job_->Defects[i], separators_);
    for (int c = 0; c < kResultGridColumns; ++c) cells[c] = FromCp1250(row[c]);
  });
  for (int c = 0; c < kResultGridColumns; ++c) {
    StringGrid1->SetCell(c, 0, FromCp1250(header[c]));
  }
  ShowResultPages();
}

void TForm1::ShowResultPages() {
  PageControl1->show();
  FitToControls();
  // Only the open page is laid out by the tab widget; the chart pages take
  // its size now, as their views are drawn at their size before they are
  // first opened.
  const QSize page_size = PageControl1->currentWidget()->size();
  for (int i = 0; i < PageControl1->count(); ++i) {
    PageControl1->widget(i)->resize(page_size);
  }
}

// Two short lines fit under the button; the tooltip says it whole.
void TForm1::SetupWorkStatus() {
  QFont status_font(QString::fromLatin1(kSansFamily));
  status_font.setPixelSize(Scaled(11));
  WorkStatus = MakeLabel(this, "WorkStatus", 852, 42, 93, 38);
  WorkStatus->setFont(status_font);
  WorkStatus->setWordWrap(true);
  WorkStatus->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  WorkStatus->hide();
  reading_ = new QFutureWatcher<std::shared_ptr<ReadOutcome>>(this);
  connect(reading_, &QFutureWatcherBase::finished, this,
          [this] { FileRead(); });
  computing_ = new QFutureWatcher<std::shared_ptr<ComputeOutcome>>(this);
  connect(computing_, &QFutureWatcherBase::finished, this,
          [this] { ComputeMade(); });
}

void TForm1::ShowWork() {
  QString line;
  QString sentence;
  if (IsReading()) {
    line = QString::fromUtf8("Wczytywanie pliku…");
    sentence = QString::fromUtf8("Wczytywanie pliku ") +
               QFileInfo(reading_path_).fileName() + QString::fromUtf8("…");
  } else if (IsComputing()) {
    line = QString::fromUtf8("Obliczanie %1 wad…").arg(job_->DefectCount);
    sentence = QString::fromUtf8("Obliczanie wyników dla %1 wad…")
                   .arg(job_->DefectCount);
  }
  if (line.isEmpty()) {
    WorkStatus->clear();
    WorkStatus->setToolTip(QString());
    WorkStatus->hide();
    return;
  }
  if (!PageControl1->isHidden()) {
    sentence += QString::fromUtf8(" Pokazane są nadal poprzednie wyniki.");
  }
  WorkStatus->setText(line);
  WorkStatus->setToolTip(sentence);
  WorkStatus->show();
  WorkStatus->raise();
}

}  // namespace tubalis
