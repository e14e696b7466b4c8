// The one window of the program, Form1 of class TForm1: the data file's
// titles, diameter and design pressure, the MAOP and SMYS fields, the open
// and compute buttons, and the result pages (table and two charts) that
// appear after the first computation.
//
// The controls keep their numbered names (also as object names, so they
// can be found with findChild): SpeedButton1 opens a data file, MaskEdit1
// holds MAOP, MaskEdit2 SMYS, Button1 ("Obliczenia") computes.
//
// Every handler runs through the default error report: a failure ends the
// handler at its step, the earlier steps keep their effect, and a box with
// the program's title shows the failure's description.
#ifndef TUBALIS_UI_FORM1_H_
#define TUBALIS_UI_FORM1_H_

#include <QWidget>
#include <functional>
#include <memory>

#include "common/number_forms.h"
#include "job/job.h"

class QGroupBox;
template <typename T>
class QFutureWatcher;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QToolButton;

namespace tubalis {

class ComparisonPage;
class PlanPage;
class TDialogs;
class TImage;
class TMaskEdit;
class TMethodsPage;
class TStringGrid;
class VerificationPage;
struct ComputeOutcome;
struct ChartOutcome;
struct ReadOutcome;
struct ReadRequest;

class TForm1 : public QWidget {
  Q_OBJECT

 public:
  // `dialogs` answers the open dialog and the message boxes; the window's
  // own QFileDialog/QMessageBox ones when null. Not owned.
  explicit TForm1(TDialogs* dialogs = nullptr, QWidget* parent = nullptr);
  ~TForm1() override;

  Job& job() { return *job_; }
  const Job& job() const { return *job_; }
  char LocaleSeparator() const { return locale_separator_; }

  // Layout positions are pixels at 120 pixels per inch; this is one of them
  // on the screen: Scaled(945) -> 756 at 96 pixels per inch.
  int Scaled(int pixels) const;

  QToolButton* SpeedButton1;
  QGroupBox* GroupBox2;
  QLabel* Label3;
  QLabel* Label4;
  QLabel* Label1;
  QLabel* Label2;
  QLabel* Label9;
  QLabel* Label10;
  QLabel* Label11;
  QLabel* Label12;
  QGroupBox* GroupBox1;
  QLabel* Label5;
  QLabel* Label6;
  QLabel* Label7;
  QLabel* Label8;
  TMaskEdit* MaskEdit1;
  TMaskEdit* MaskEdit2;
  // "wg odcinków" in place of the unit beside MAOP (MaopNote) and SMYS
  // (SmysNote) while a vendor's tally assesses its joints with their own,
  // differing values; hidden otherwise.
  QLabel* MaopNote;
  QLabel* SmysNote;
  QPushButton* Button1;
  QTabWidget* PageControl1;
  QWidget* TabSheet1;
  TStringGrid* StringGrid1;
  QWidget* TabSheet2;
  TImage* Image1;
  QWidget* TabSheet3;
  TImage* Image2;
  QWidget* TabSheet4;
  QPlainTextEdit* Memo2;
  TMethodsPage* MethodsPage;  // "metody", the fifth page once computed
  PlanPage* RepairPlan;       // "plan napraw", the sixth
  // "porównanie", the seventh: the job against the previous run of its
  // line, whose measured rates the repair plan then uses.
  ComparisonPage* RunsComparison;
  // "weryfikacja", the eighth: the run verified against the crews'
  // measurements loaded on "plan napraw".
  VerificationPage* FieldVerification;
  // Under "Obliczenia": what the window is doing off its thread
  // ("Wczytywanie pliku…", "Obliczanie…"), the whole sentence in its
  // tooltip; hidden when nothing is being done.
  QLabel* WorkStatus;

  // A file is being read (FileOpened follows), the job being computed
  // (Computed follows).
  bool IsReading() const { return reading_request_ != 0; }
  bool IsComputing() const { return computing_request_ != 0; }

 signals:
  // The file chosen is read and shown, or its refusal shown; also when
  // another file was chosen meanwhile.
  void FileOpened();
  // The computation asked for is shown, or its failure; also when it was
  // dropped because the job's values changed meanwhile.
  void Computed();

 public slots:
  void SpeedButton1Click();
  void MaskEdit2Change();
  void MaskEdit1Change();
  void Button1Click();

 public:
  // The results table from the assessed job; shows the result pages.
  void FillResultGrid();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void FormCreate();
  void SetupTopStrip();
  void SetupFileGroup();
  void SetupFieldGroup();
  void SetupPages();
  void SetupResultGrid();
  void SetupMemo();
  void ConnectHandlers();
  void FitToControls();
  void Guarded(const std::function<void()>& action);

  void OpenDataFile();
  void SetupJointNotes();
  void SetupWorkStatus();
  void OpenTally(const QString& path);
  // Reads `in` into a copy of the job on a thread of the pool; FileRead
  // takes it, TakeDataFile or TakeTally shows it.
  void StartReading(const QString& path, ReadRequest in);
  void FileRead();
  void TakeDataFile(ReadOutcome& out);
  void TakeTally(ReadOutcome& out);
  // The job becomes `read` (read or assessed off the window's thread).
  void AdoptJob(Job&& read);
  // The compute action made on a thread of the pool (ComputeOffWindow):
  // ComputeMade takes it, TakeComputed shows what its steps made.
  void ComputeMade();
  void TakeComputed(ComputeOutcome& out);
  void ShowChart(TImage* view, ChartOutcome& chart);
  void ShowResultPages();
  void ShowWork();
  void ShowTallyFields();
  void ShowJointNote(QLabel* note, QLabel* unit, bool shown);
  void TakeTallySmys();
  void TakeTallyMaop();
  void LeaveJointValues();
  // Marks the SMYS and MAOP fields whose value the tally does not give and
  // the user has not typed: "[MPa]*" beside the field, the reason in its
  // tooltip (AssumedValues); a text file's fields carry no mark.
  void MarkAssumedValues();
  void NewJobLoaded();
  void TakeSmys();
  void TakeMaop();
  void Compute();
  double FieldValue(const TMaskEdit* field) const;
  void ShowDesignPressure();
  void SetMaopToDesignPressure();
  QLabel* MakeLabel(QWidget* parent, const char* name, int left, int top,
                    int width, int height, const QString& text = QString());

  std::unique_ptr<Job> job_;
  std::unique_ptr<TDialogs> own_dialogs_;
  TDialogs* dialogs_;
  double scale_ = 1.0;
  char locale_separator_ = '.';
  Separators separators_;
  bool centred_ = false;
  // Set while the window itself fills the fields for a tally, so that only
  // a value the user types replaces the joints' own.
  bool filling_tally_fields_ = false;
  // The user typed SMYS (MAOP) since the tally was opened.
  bool smys_typed_ = false;
  bool maop_typed_ = false;

  // Work off the window's thread. A request's number is its watcher's as
  // long as no later request replaced it (0: none awaited); a result of
  // another number is dropped.
  QFutureWatcher<std::shared_ptr<ReadOutcome>>* reading_;
  QFutureWatcher<std::shared_ptr<ComputeOutcome>>* computing_;
  int requests_ = 0;
  int reading_request_ = 0;
  int computing_request_ = 0;
  // What the file being read was asked with: its path as chosen and, for
  // a tally asking for its diameter, the request to read it again with.
  QString reading_path_;
  std::shared_ptr<ReadRequest> reading_in_;
  // Counts the changes of the job's values (a field taken, a file read):
  // a computation of values changed meanwhile is dropped.
  int job_changes_ = 0;
  int computing_changes_ = 0;
};

}  // namespace tubalis

#endif  // TUBALIS_UI_FORM1_H_
