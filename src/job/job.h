// The state of the one job the program works on: the data file's texts and
// numbers, the table of defects and the three pressures.
#ifndef TUBALIS_JOB_JOB_H_
#define TUBALIS_JOB_JOB_H_

#include <array>
#include <cassert>
#include <cstdint>
#include <string>

namespace tubalis {

// Capacity of the defect table; slots are numbered 1 to kMaxDefects.
constexpr int kMaxDefects = 1000;

// One metal-loss finding: the eight values read from its line of the data
// file, completed by the assessment. Lengths in mm, position in m, clock in
// hours, pressures in MPa.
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
};

// The 1000 slots, numbered from 1 as the data file counts its defects.
class DefectTable {
 public:
  TDefect& operator[](int nr) {
    assert(nr >= 1 && nr <= kMaxDefects);
    return slots_[nr - 1];
  }
  const TDefect& operator[](int nr) const {
    assert(nr >= 1 && nr <= kMaxDefects);
    return slots_[nr - 1];
  }

 private:
  std::array<TDefect, kMaxDefects> slots_{};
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
};

}  // namespace tubalis

#endif  // TUBALIS_JOB_JOB_H_
