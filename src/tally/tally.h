// Opening a vendor's pipe tally, the inspection company's own CSV or XLSX
// report, as a job: its metal-loss and cluster rows become the defects, its
// girth welds the job's weld list. What is read, and how, is described in
// tally_rows.h (rows, columns, units), csv_tally.h and xlsx_tally.h.
//
// The job of a tally:
//   - DataFileName: the path; TitleLine1: the file's name; TitleLine2:
//     "Wady odczytane z raportu: 5234" (Windows-1250).
//   - DiameterLabel "średnica" (8 Windows-1250 bytes, as in the text files),
//     Diameter from TallyOptions, else from the report's outside diameter.
//   - Defect k (1-based, Nr = k) in the report's order, with its SourceRow,
//     Joint, VendorCluster, JointSmys and JointMaop; Side " w" (internal),
//     " z" (external) or two blanks (not given).
//   - SourceFormat "csv" or "xlsx"; UseJointSmys / UseJointMaop when some
//     defect carries the report's SMYS / operating pressure.
//   - LoadWarnings: what the rows passed over; ColumnWarnings: the columns
//     left out (see TallyColumnRules in tally_rows.h), one sentence each.
#ifndef TUBALIS_TALLY_TALLY_H_
#define TUBALIS_TALLY_TALLY_H_

#include <optional>
#include <string>
#include <string_view>

#include "common/error.h"
#include "job/job.h"

namespace tubalis {

struct TallyOptions {
  // The pipe's outside diameter [mm] given by the user. It applies whatever
  // the report says; without it the report must give one diameter.
  std::optional<double> diameter;
  // The user gives the sizing tolerance for every defect (--tolerance or
  // --tolerance-mm; the window's field holding a value): a tolerance
  // column without a unit is then left out with a warning, not refused.
  bool tolerance_given = false;
  // How the user could give it, ending the refusal of such a column:
  //   "...: [%], [mm] lub [in], albo podaj --tolerance."
  std::string tolerance_request = "albo podaj --tolerance";
  // A previous run, read for matching only: its tolerance is never used,
  // and a tolerance column without a unit is left out with a warning.
  bool previous_run = false;
};

enum class TallyFormat { kCsv, kXlsx };

// The TallyError of a report that gives no outside diameter while none was
// given in TallyOptions: the one refusal the user can answer by typing a
// value (the window asks for it).
class TallyDiameterMissing : public TallyError {
 public:
  using TallyError::TallyError;
};

// Whether the path names a tally by its extension, in any case.
//   "raport.csv" / "RAPORT.XLSX" -> true; "rura.txt" / "raport.xls" -> false
bool IsTallyFile(const std::string& path);

// Reads the tally at `path` (".csv" or ".xlsx", any case) into `job`.
// DataFileName is set and DataLoaded made false first; everything else of
// the job is replaced only once the whole report has been read, so a
// failure leaves the earlier defects, DefectCount and pressures as they
// were, and the job not loaded. On success DataLoaded is true; slots above
// the tally's defects keep what they held.
// Throws TallyError, one sentence naming the file (and the row and column
// where there is one), e.g.
//   "Plik /d/raport.csv, wiersz 12, kolumna 7 („Depth [%]”): wartość „12,5”
//    ma przecinek dziesiętny, a liczby w tym pliku zapisano z kropką."
//   "Raport /d/raport.csv nie podaje średnicy rury: podaj ją (w mm)."
//   (that one as TallyDiameterMissing)
void LoadTallyFile(Job& job, const std::string& path,
                   const TallyOptions& options = {});

// The same from bytes in memory; `name` stands for the path.
void LoadTallyBytes(Job& job, std::string_view bytes, TallyFormat format,
                    const std::string& name, const TallyOptions& options = {});

}  // namespace tubalis

#endif  // TUBALIS_TALLY_TALLY_H_
