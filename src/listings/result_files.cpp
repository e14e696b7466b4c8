#include "listings/result_files.h"

#include <algorithm>
#include <string_view>

#include "assessment/pressure.h"
#include "common/codepage.h"
#include "common/number_forms.h"
#include "listings/reduction_text.h"

namespace tubalis {
namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr char kTab = '\t';

// The program's texts are written in UTF-8 here and converted once.
struct ListingTexts {
  std::string smys_intro = Utf8ToCp1250(" [mm]  granica plastyczności SMYS: ");
  std::string design_intro = Utf8ToCp1250("ciśnienie projektowe: ");
  std::string maop_intro = Utf8ToCp1250(" [MPa]  ciśnienie operacyjne MAOP: ");
  // Column names and units of `wyn`; they do not line up with the number
  // widths below (71 and 56 bytes).
  std::string wyn_names = Utf8ToCp1250(
      "nr "
      "  położenie"
      "   z/w"
      "   godz."
      "długość"
      " szerok."
      " głębok."
      " ścianka"
      " p bezp"
      " red.");
  std::string wyn_units =
      " [-]"
      "     [m]"
      "    "
      "-"
      "     [mm]"
      "  [mm]"
      "  [mm]"
      "  [mm]"
      "  [MPa]"
      "  [-]";
  std::string tab_names = Utf8ToCp1250(
      "nr\tpołożenie\tz/w\tgodz.\tdługość\tszerokość\tgłębokość\tścianka"
      "\tp bezp\tredukcja");
  std::string tab_units = "[-]\t[m]\t \t-\t[mm]\t[mm]\t[mm]\t[mm]\t[MPa]\t[-]";
};

const ListingTexts& Texts() {
  static const ListingTexts texts;
  return texts;
}

void AppendLine(std::string& out, std::string_view line) {
  out += line;
  out += kLineEnd;
}

// Lines 1 to 3, alike in both listings. A tally whose joints differ in SMYS
// keeps the line's one number: the lowest SMYS of its defects, as the
// design pressure beside it is the lowest of theirs.
void AppendTitleLines(const Job& job, std::string& out) {
  AppendLine(out, job.TitleLine1);
  AppendLine(out, job.TitleLine2);
  AppendLine(out, job.DiameterLabel + WriteFixed(job.Diameter, 6, 1) +
                      Texts().smys_intro + WriteFixed(LowestSmys(job), 3, 0) +
                      " [MPa]");
}

// Line 4; the listings differ only in the design pressure's form. MAOP, as
// SMYS, is the lowest of the defects' when the joints differ.
void AppendPressureLine(const Job& job, int pressure_width,
                        int pressure_decimals, std::string& out) {
  AppendLine(
      out,
      Texts().design_intro +
          WriteFixed(job.DesignPressure, pressure_width, pressure_decimals) +
          Texts().maop_intro + WriteFixed(LowestMaop(job), 4, 1) + " [MPa]");
}

void AppendWynDefect(const TDefect& defect, std::string& out) {
  out += WriteInt(defect.Nr, 3);
  out += WriteFixed(defect.Position, 12, 3);
  out += defect.Side;
  out += WriteFixed(defect.Clock, 7, 1);
  out += WriteFixed(defect.Length, 8, 1);
  out += WriteFixed(defect.Width, 7, 1);
  out += WriteFixed(defect.Depth, 5, 1);
  out += WriteFixed(defect.Wall, 5, 1);
  out += WriteFixed(defect.SafePressure, 6, 2);
  out += ShowsReduction(defect.Reduction) ? WriteFixed(defect.Reduction, 7, 3)
                                          : std::string(kNoReductionText);
  out += kLineEnd;
}

// The widths here are never wider than the shortest number with these
// decimals, so no field carries blanks in front.
void AppendTabDefect(const TDefect& defect, std::string& out) {
  out += WriteInt(defect.Nr, 1);
  out += kTab;
  out += WriteFixed(defect.Position, 4, 3);
  out += kTab;
  out += defect.Side;
  out += kTab;
  out += WriteFixed(defect.Clock, 3, 1);
  out += kTab;
  out += WriteFixed(defect.Length, 3, 1);
  out += kTab;
  out += WriteFixed(defect.Width, 3, 1);
  out += kTab;
  out += WriteFixed(defect.Depth, 3, 1);
  out += kTab;
  out += WriteFixed(defect.Wall, 3, 1);
  out += kTab;
  out += WriteFixed(defect.SafePressure, 3, 2);
  out += kTab;
  out += ShowsReduction(defect.Reduction) ? WriteFixed(defect.Reduction, 5, 3)
                                          : std::string(kNoReductionText);
  out += kLineEnd;
}

}  // namespace

void WriteBesideDataFile(const Job& job, std::string_view extension,
                         const ByteProducer& produce) {
  WriteBesideDataFile(job.DataFileName, DataFileKindOf(job), extension,
                      produce);
}

void WriteBesideDataFile(const Job& job, std::string_view extension,
                         std::string_view bytes) {
  WriteBesideDataFile(job.DataFileName, DataFileKindOf(job), extension, bytes);
}

std::string WynListing(const Job& job) {
  std::string out;
  out.reserve(400 + 70 * static_cast<size_t>(std::max(job.DefectCount, 0)));
  AppendTitleLines(job, out);
  AppendPressureLine(job, 5, 2, out);
  AppendLine(out, Texts().wyn_names);
  AppendLine(out, Texts().wyn_units);
  for (int i = 1; i <= job.DefectCount; ++i)
    AppendWynDefect(job.Defects[i], out);
  return out;
}

std::string TabListing(const Job& job) {
  std::string out;
  out.reserve(400 + 60 * static_cast<size_t>(std::max(job.DefectCount, 0)));
  AppendTitleLines(job, out);
  AppendPressureLine(job, 4, 1, out);
  AppendLine(out, Texts().tab_names);
  AppendLine(out, Texts().tab_units);
  for (int i = 1; i <= job.DefectCount; ++i)
    AppendTabDefect(job.Defects[i], out);
  return out;
}

std::string ListingFileName(const Job& job, std::string_view extension) {
  return BesideDataFileName(job.DataFileName, DataFileKindOf(job), extension);
}

void WriteResultFiles(const Job& job) {
  WriteBesideDataFile(job, "wyn", WynListing(job));
  WriteBesideDataFile(job, "tab", TabListing(job));
}

}  // namespace tubalis
