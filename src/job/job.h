// The state of the one job the program works on: the data file's texts and
// numbers, the table of defects and the three pressures.
#ifndef TUBALIS_JOB_JOB_H_
#define TUBALIS_JOB_JOB_H_

#include <cassert>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "assessment/shape_class.h"
#include "common/beside_data_file.h"

namespace tubalis {

// Most defects a text data file may hold; a vendor's tally may hold more.
constexpr int kMaxDefects = 1000;

// One metal-loss finding: the eight values read from its line of the data
// file, completed by the assessment. Lengths in mm, position in m, clock in
// hours, pressures in MPa.
//
// The fields from SourceRow on come from a vendor's tally only; a text data
// file leaves them as they are at program start (0, empty, false).
struct TDefect {
  int32_t Nr = 0;
  double Position = 0;
  std::string Side;  // at most 2 Windows-1250 bytes: separator, code letter
  double Clock = 0;
  double Length = 0;
  double LMax = 0;
  double Width = 0;
  double Depth = 0;
  double Wall = 0;
  double SafePressure = 0;
  double Reduction = 0;
  double LStar = 0;
  double LongReduction = 0;
  bool IsShort = false;

  // The tally's row: a CSV record's ordinal or a sheet's row number, the
  // header's row counting as 1 in a CSV file. Every field from here on has an
  // initializer, so that a record listed up to IsShort needs no more.
  int32_t SourceRow = 0;
  std::string Joint{};         // vendor's joint number, Windows-1250; "" = none
  bool VendorCluster = false;  // a group the vendor combined from others
  double JointSmys = 0;        // MPa, the report's SMYS; 0 = the job's Smys
  double JointMaop = 0;        // MPa, the report's operating pressure; 0 = none
  double JointDesignPressure = 0;  // MPa, of the defect's joint (derived)
  double VendorErf = 0;            // the vendor's repair factor; 0 = none
  double VendorSafePressure = 0;   // MPa, the vendor's safe pressure; 0 = none
  // The tool's sizing tolerance of the depth and the depth with it, as the
  // tally gives them (mm); absent where its cell is empty or it has no such
  // column. Where only the depth with tolerance is given, the tolerance is
  // its difference from the depth.
  std::optional<double> TallyTolerance{};
  std::optional<double> TallyDepthWithTolerance{};
  // The vendor's own dimension class of the anomaly; absent where the tally
  // has no such column, the cell is empty or its code is not known.
  std::optional<ShapeClass> ShapeClassVendor{};
};

// Whether the metal loss is on the inside of the pipe: the side's code
// letter follows a separating blank, " w" (wewnętrzna).
inline bool IsInternal(const TDefect& defect) {
  return !defect.Side.empty() && defect.Side.back() == 'w';
}

// Puts the tally fields of `defect` back to their start values, so that a
// text file's defect never carries a joint or a row of an earlier tally.
inline void ClearTallyFields(TDefect& defect) {
  defect.SourceRow = 0;
  defect.Joint.clear();
  defect.VendorCluster = false;
  defect.JointSmys = 0;
  defect.JointMaop = 0;
  defect.JointDesignPressure = 0;
  defect.VendorErf = 0;
  defect.VendorSafePressure = 0;
  defect.TallyTolerance.reset();
  defect.TallyDepthWithTolerance.reset();
  defect.ShapeClassVendor.reset();
}

// The defect slots, numbered from 1 as the data file counts its defects.
// There are always at least kMaxDefects slots; a tally adds more. Slots are
// never removed, so those above a shorter job keep an earlier job's records.
class DefectTable {
 public:
  DefectTable() : slots_(kMaxDefects) {}

  TDefect& operator[](int nr) {
    assert(nr >= 1 && nr <= Size());
    return slots_[static_cast<std::size_t>(nr - 1)];
  }
  const TDefect& operator[](int nr) const {
    assert(nr >= 1 && nr <= Size());
    return slots_[static_cast<std::size_t>(nr - 1)];
  }

  // Number of slots, kMaxDefects or more.
  int Size() const { return static_cast<int>(slots_.size()); }

  // Makes slots 1..count exist; a table already that large is unchanged.
  void Grow(int count) {
    if (count > Size()) slots_.resize(static_cast<std::size_t>(count));
  }

 private:
  std::vector<TDefect> slots_;
};

// A girth weld of a vendor's tally: where a joint begins.
struct TWeld {
  double Position = 0;  // m
  std::string Joint;    // vendor's joint number, Windows-1250; "" = none
  int SourceRow = 0;    // the tally's record (the header being 1); 0 = none
  double Wall = 0;      // mm, given on the weld's own row; 0 = not given
};

// A stretch of the line a tally marks by a start row and an end row.
//   kSleeve, kCompositeWrap: structural repairs;
//   kRecoat, kRepairMarker:  an earlier excavation (coating only);
//   kCasing:                 a road or rail casing.
enum class RegionKind { kSleeve, kCompositeWrap, kRecoat, kCasing, kRepairMarker };

// Whether a region of this kind carries the pipe's pressure in place of the
// corroded wall: a sleeve or a composite wrap.
inline bool IsStructuralRegion(RegionKind kind) {
  return kind == RegionKind::kSleeve || kind == RegionKind::kCompositeWrap;
}

struct TRegion {
  RegionKind Kind = RegionKind::kSleeve;
  double Start = 0;  // m, upstream end
  double End = 0;    // m, downstream end, not before Start
};

// A reference point a crew finds in the field: an above-ground marker, a
// valve or a tee of a tally.
struct TMarker {
  double Position = 0;      // m
  std::string Description;  // UTF-8, plain text: event and comments
};

// One instance lives as long as the window (or one batch run) and is passed
// by reference. A load overwrites it in place; nothing clears it first.
struct Job {
  std::string DataFileName;   // path as the file system spells it
  std::string TitleLine1;     // Windows-1250 bytes, line 2 of the file
  std::string TitleLine2;     // Windows-1250 bytes, line 3 of the file
  std::string DiameterLabel;  // at most 8 Windows-1250 bytes
  double Diameter = 0;        // mm
  DefectTable Defects;
  int32_t DefectCount = 0;
  bool DataLoaded = false;
  double Smys = 0;            // MPa
  double DesignPressure = 0;  // MPa, a multiple of 0.1
  double Maop = 0;            // MPa, never above DesignPressure

  // Where the job came from: "txt" (the data file), "csv" or "xlsx" (a
  // vendor's tally); empty before the first load.
  std::string SourceFormat;
  std::vector<TWeld> Welds;  // a tally's girth welds in the report's order
  // A tally's repair and casing regions (start and end rows paired) and its
  // reference markers, in the report's order; empty for a text file.
  std::vector<TRegion> Regions;
  std::vector<TMarker> Markers;
  // What the reading of a tally passed over without refusing the file
  // (UTF-8 sentences naming the row), e.g. a region end without its start.
  std::vector<std::string> LoadWarnings;
  // The columns of a tally left out rather than refused (a tolerance column
  // without a unit when the tolerance is typed, the vendor's Psafe or ERF
  // in a unit that does not fit), one UTF-8 sentence naming each.
  std::vector<std::string> ColumnWarnings;
  // A tally that gives SMYS or operating pressure per joint sets these; a
  // value the user enters for the whole job clears them again, and from then
  // on Smys and Maop apply to every defect.
  bool UseJointSmys = false;
  bool UseJointMaop = false;
};

// Whether the job was read from a vendor's tally (CSV or XLSX) rather than
// from a text data file.
inline bool IsTallyJob(const Job& job) {
  return job.SourceFormat == "csv" || job.SourceFormat == "xlsx";
}

// Which naming rule the outputs beside the job's data file follow.
inline DataFileKind DataFileKindOf(const Job& job) {
  return IsTallyJob(job) ? DataFileKind::kTally : DataFileKind::kText;
}

}  // namespace tubalis

#endif  // TUBALIS_JOB_JOB_H_
