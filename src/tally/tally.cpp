/*
 * Turns a tally file or in-memory bytes into a job. LoadTallyFile and LoadTallyBytes first mark
 * the job unloaded, then pick the CSV or XLSX reader by extension or by the given format. The
 * reader's finished TallyContents go to Commit, the only place that writes the job's defects,
 * welds, regions, markers and warnings. The reader returns everything before Commit starts, so a
 * TallyError thrown while reading leaves the job's earlier data in place. The diameter is settled
 * in Commit, and RulesOf tells the reader to skip the report's diameter column when the options
 * already give one.
 */
#include "tally/tally.h"

#include <cmath>
#include <utility>

#include "common/codepage.h"
#include "common/error.h"
#include "tally/byte_source.h"
#include "tally/csv_tally.h"
#include "tally/tally_text.h"
#include "tally/xlsx_tally.h"

namespace tubalis {
namespace {

// "średnica" in Windows-1250: the label the text files carry, 8 bytes.
constexpr char kDiameterLabel[] =
    "\x9C"
    "rednica";

// Only '/' splits the path: "/d/raport.csv" -> "raport.csv", and a path without a slash is
// returned whole.
std::string FileName(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

double JobDiameter(const TallyContents& contents, const std::string& path,
                   const TallyOptions& options) {
  // A user's diameter wins over the report's. It never passed the reader, so it is checked here:
  // negative, -0, infinite and NaN values are all refused.
  if (options.diameter) {
    if (!std::isfinite(*options.diameter) || !(*options.diameter > 0)) {
      throw TallyError("Średnica rury podana dla raportu " + path +
                       " musi być liczbą dodatnią (w mm).");
    }
    return *options.diameter;
  }
  // This is the only place the missing diameter becomes TallyDiameterMissing rather than a plain
  // TallyError.
  if (!contents.diameter) {
    throw TallyDiameterMissing(
        "Raport " + path +
        " nie podaje średnicy rury (brak kolumny „OD” lub jej wartości): "
        "podaj średnicę zewnętrzną w mm.");
  }
  return *contents.diameter;
}

// Only a complete reading reaches the job.
void Commit(Job& job, TallyContents contents, const std::string& path,
            TallyFormat format, const TallyOptions& options) {
  // The diameter is taken first, so a missing or bad one throws before any field of the job is
  // overwritten.
  const double diameter = JobDiameter(contents, path, options);
  const int count = static_cast<int>(contents.defects.size());
  job.TitleLine1 = Utf8ToCp1250Replacing(FileName(path));
  job.TitleLine2 =
      Utf8ToCp1250("Wady odczytane z raportu: " + std::to_string(count));
  job.DiameterLabel = kDiameterLabel;
  job.Diameter = diameter;
  // The reader's defect i (0-based) goes to slot i + 1, matching its Nr; Grow(count) is called
  // before those slots are written.
  job.Defects.Grow(count);
  for (int i = 0; i < count; ++i) {
    job.Defects[i + 1] =
        std::move(contents.defects[static_cast<std::size_t>(i)]);
  }
  job.Welds = std::move(contents.welds);
  job.Regions = std::move(contents.regions);
  job.Markers = std::move(contents.markers);
  job.LoadWarnings = std::move(contents.warnings);
  job.ColumnWarnings = std::move(contents.column_warnings);
  job.SourceFormat = format == TallyFormat::kCsv ? "csv" : "xlsx";
  job.UseJointSmys = contents.joint_smys;
  job.UseJointMaop = contents.joint_pressure;
  job.DefectCount = count;
  // DataLoaded is set last, after every field has been moved in.
  job.DataLoaded = true;
}

// read_diameter is false when the user gave a diameter, so the report's diameter column is then
// neither unit-checked nor read.
TallyColumnRules RulesOf(const TallyOptions& options) {
  TallyColumnRules rules;
  rules.read_diameter = !options.diameter.has_value();
  rules.tolerance_given = options.tolerance_given;
  rules.previous_run = options.previous_run;
  rules.tolerance_request = options.tolerance_request;
  return rules;
}

}  // namespace

bool IsTallyFile(const std::string& path) {
  const std::string extension = LowerExtension(path);
  return extension == "csv" || extension == "xlsx";
}

void LoadTallyFile(Job& job, const std::string& path,
                   const TallyOptions& options) {
  // These two fields are set before reading, so a failed load still names its file and leaves the
  // job marked unloaded.
  job.DataFileName = path;
  job.DataLoaded = false;
  const std::string extension = LowerExtension(path);
  const TallyColumnRules rules = RulesOf(options);
  if (extension == "csv") {
    // The FileBytes object lives on this frame for the whole CSV read; the XLSX reader is given
    // the path itself.
    FileBytes bytes(path);
    Commit(job, ReadCsvTally(bytes, path, rules), path, TallyFormat::kCsv,
           options);
  } else if (extension == "xlsx") {
    Commit(job, ReadXlsxTally(path, rules), path, TallyFormat::kXlsx,
           options);
  } else {
    throw TallyError(
        "Plik " + path +
        " nie jest raportem inspekcji: raport ma rozszerzenie .csv lub .xlsx.");
  }
}

// Any format other than kCsv goes to the XLSX reader.
void LoadTallyBytes(Job& job, std::string_view bytes, TallyFormat format,
                    const std::string& name, const TallyOptions& options) {
  job.DataFileName = name;
  job.DataLoaded = false;
  const TallyColumnRules rules = RulesOf(options);
  if (format == TallyFormat::kCsv) {
    MemoryBytes source(bytes);
    Commit(job, ReadCsvTally(source, name, rules), name, format, options);
  } else {
    Commit(job, ReadXlsxTally(bytes, name, rules), name, format, options);
  }
}

}  // namespace tubalis
