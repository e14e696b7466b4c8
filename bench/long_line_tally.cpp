/*
 * Draws a synthetic vendor tally of a long pipeline and writes it as CSV text, and keeps a
 * temporary folder of such tallies for the benchmarks. DrawLine draws every joint and anomaly from
 * one seeded Draw, so for a given seed the file depends on the exact order of draws: adding,
 * removing or reordering a draw changes everything after it. LongLineTally then writes a header
 * and each joint through WriteJoint, which appends rows to one string via Writer. When
 * years_before is above zero, Writer shortens the odometer and shallows each anomaly by its growth
 * rate, and WriteJoint skips anomalies that run would not have reported. LongLineFolder builds the
 * folder once, on its first call.
 */
#include "long_line_tally.h"

#include <locale.h>
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace tubalis {
namespace {

namespace fs = std::filesystem;

// Uniform draws made from the generator's bits, the same everywhere
// (std::uniform_real_distribution may differ between libraries).
class Draw {
 public:
  explicit Draw(std::uint64_t seed) : bits_(seed) {}
  // The top 53 of the 64 bits, scaled by 2^-53, give a value in [0, 1) that never reaches 1.
  double Unit() { return static_cast<double>(bits_() >> 11) * 0x1p-53; }
  double Between(double low, double high) {
    return low + (high - low) * Unit();
  }
  // Because Unit stays below 1, the result never passes high: Whole(10, 150) with Unit 0.999 gives
  // 10 + int(140.859) = 150.
  int Whole(int low, int high) {  // low .. high inclusive
    return low + static_cast<int>(Unit() * (high - low + 1));
  }
  bool Chance(double p) { return Unit() < p; }

 private:
  std::mt19937_64 bits_;
};

struct Anomaly {
  double position_m = 0;
  double depth_mm = 0;  // now
  double rate_mm_per_year = 0;
  double new_after_years = 0;  // reported by runs younger than this
  int length_mm = 0;
  int width_mm = 0;
  int clock_min = 0;  // 0 .. 719
  bool internal = false;
  int cluster_members = 0;  // > 0: a vendor cluster row precedes it
};

struct Joint {
  double start_m = 0;
  double length_m = 0;
  double wall_mm = 0;
  std::vector<Anomaly> anomalies;
  // A marker or a repair region in the joint: 0 none.
  int marker = 0;  // 1 above ground marker, 2 valve
  int repair = 0;  // 1 composite wrap, 2 sleeve
};

// Mostly shallow with a long tail, as tallies are: a fifth of a percent
// deeper than 70 % of the wall.
double DepthShare(Draw& draw) {
  if (draw.Chance(0.002)) return draw.Between(0.70, 0.85);
  const double u = draw.Unit();
  // Squaring crowds the shares toward 5 %: u = 0.5 gives 0.1875 of the wall, and the share stays
  // just under 0.60.
  return 0.05 + 0.55 * u * u;
}

Anomaly DrawAnomaly(Draw& draw, double position_m, double wall_mm,
                    int clock_min, int longest_mm) {
  Anomaly a;
  a.position_m = position_m;
  a.depth_mm = DepthShare(draw) * wall_mm;
  a.rate_mm_per_year = draw.Between(0.02, 0.25);
  // An age of 1e9 years puts the anomaly in every earlier run; the other 6 % are missing from runs
  // older than their drawn age.
  a.new_after_years = draw.Chance(0.06) ? draw.Between(1, 20) : 1e9;
  const double u = draw.Unit();
  // The squared draw keeps most lengths short: with longest 400 and u = 0.5, the length is 110 mm.
  a.length_mm = 10 + static_cast<int>(longest_mm * u * u);
  a.width_mm = draw.Whole(10, 150);
  a.clock_min = clock_min;
  a.internal = draw.Chance(0.3);
  return a;
}

// A patch: `count` anomalies within a few metres around one clock
// position, a vendor cluster row over the first few now and then.
void DrawPatch(Draw& draw, Joint& joint, int count) {
  // Capping the span at the joint length less 1 m keeps the range of begin at least 0.5 m wide.
  const double span = std::min(joint.length_m - 1.0, draw.Between(0.5, 4.0));
  const double begin = joint.start_m + draw.Between(0.5, joint.length_m - span);
  // A whole hour in minutes, later spread by up to 45 minutes and wrapped: clock 0 with spread -30
  // gives 690, written as 11:30.
  const int clock = draw.Whole(0, 11) * 60;
  for (int k = 0; k < count; ++k) {
    const int spread = draw.Whole(-45, 45);
    joint.anomalies.push_back(DrawAnomaly(draw, begin + draw.Unit() * span,
                                          joint.wall_mm,
                                          (clock + spread + 720) % 720, 120));
  }
  // Sorting puts the rows in odometer order and makes front() the nearest anomaly, which is the
  // one that carries the cluster row.
  std::sort(joint.anomalies.begin(), joint.anomalies.end(),
            [](const Anomaly& a, const Anomaly& b) {
              return a.position_m < b.position_m;
            });
  if (draw.Chance(0.3)) {
    // Inside DrawLine's loop, left is at least 1, so count is at least 1 and front() exists.
    joint.anomalies.front().cluster_members = std::min(count, draw.Whole(3, 5));
  }
}

std::vector<Joint> DrawLine(const LongLineOptions& options) {
  Draw draw(options.seed);
  std::vector<Joint> line;
  double position = 2.41;
  double next_marker = draw.Between(2000, 5000);
  double next_repair = draw.Between(3000, 8000);
  int anomalies = 0;
  double wall = 8.7;
  // Counts are clamped to what is left, so the line ends with exactly options.anomalies anomalies;
  // cluster rows are not counted.
  while (anomalies < options.anomalies) {
    Joint joint;
    joint.start_m = position;
    joint.length_m = draw.Between(12, 18);
    // A section of another wall every few hundred joints.
    if (draw.Chance(0.004)) wall = draw.Chance(0.5) ? 7.9 : 8.7;
    joint.wall_mm = wall;
    const int left = options.anomalies - anomalies;
    int count = 0;
    if (draw.Chance(0.02)) {
      count = std::min(left, draw.Whole(10, 40));
      DrawPatch(draw, joint, count);
    } else {
      const double u = draw.Unit();
      // About 35 % of joints are clean, 25 % have one anomaly, 20 % two and 20 % three. With
      // patches at 2 % and a mean of 25, the average is about 1.7 a joint.
      count = std::min(left, u < 0.35 ? 0 : u < 0.6 ? 1 : u < 0.8 ? 2 : 3);
      for (int k = 0; k < count; ++k) {
        joint.anomalies.push_back(DrawAnomaly(
            draw, joint.start_m + draw.Between(0.3, joint.length_m - 0.3), wall,
            draw.Whole(0, 719), 400));
      }
      std::sort(joint.anomalies.begin(), joint.anomalies.end(),
                [](const Anomaly& a, const Anomaly& b) {
                  return a.position_m < b.position_m;
                });
    }
    anomalies += count;
    // The marker goes on the first joint that starts past next_marker; the next marker point is
    // then 2 to 5 km further on.
    if (position >= next_marker) {
      joint.marker = draw.Chance(0.7) ? 1 : 2;
      next_marker += draw.Between(2000, 5000);
    }
    if (position >= next_repair) {
      joint.repair = draw.Chance(0.6) ? 1 : 2;
      next_repair += draw.Between(3000, 8000);
    }
    position += joint.length_m;
    line.push_back(std::move(joint));
  }
  return line;
}

class Writer {
 public:
  Writer(std::string& out, double years) : out_(out), years_(years) {}

  // The run's odometer: an earlier run reads shorter.
  double Odometer(double position_m) const {
    // After 15 years the factor is 0.997: position 1000 m reads 1.3 + 997 = 998.3.
    return years_ > 0 ? 1.3 + position_m * (1 - 0.0002 * years_) : position_m;
  }

  void Weld(int number, const Joint& joint) {
    Row(number, joint.start_m, "Girth Weld");
    // The wall, then five empty fields, then 508, 360 and 70 under diameter, SMYS and MAOP, and an
    // empty comment, for thirteen fields in all.
    Printf("%.1f,,,,,,508,360,70,\r\n", joint.wall_mm);
  }

  void Event(double position_m, const char* event, const std::string& comment) {
    Row(0, position_m, event);
    // Nine commas leave fields 4 to 12 empty, so the comment falls in the thirteenth column.
    out_ += ",,,,,,,,," + comment + "\r\n";
  }

  void Loss(const Anomaly& a, double wall_mm, const char* event,
            const char* comment) {
    // The depth is projected back by its growth and floored at 1 % of the wall. Depth 3 mm at 0.2
    // mm/year over 15 years gives 0, which is raised to 0.087 mm in an 8.7 mm wall.
    const double depth =
        std::max(0.01 * wall_mm, a.depth_mm - a.rate_mm_per_year * years_);
    // Hour 0 prints as 12, so minute 30 is written as 12:30.
    const int hour = a.clock_min / 60;
    Row(0, a.position_m, event);
    // The WT field is left empty on loss rows, and diameter, SMYS and MAOP are empty before the
    // comment.
    Printf(",%.0f,%d,%d,%d:%02d,%s,,,,%s\r\n", 100 * depth / wall_mm,
           a.length_mm, a.width_mm, hour == 0 ? 12 : hour, a.clock_min % 60,
           a.internal ? "Internal" : "External", comment);
  }

 private:
  void Row(int joint, double position_m, const char* event) {
    // Only weld rows pass a joint number; 0 leaves the first field empty.
    if (joint > 0) Printf("%d", joint);
    Printf(",%.3f,%s,", Odometer(position_m), event);
  }

  template <typename... Args>
  void Printf(const char* format, Args... args) {
    char buffer[160];
    const int n = std::snprintf(buffer, sizeof buffer, format, args...);
    out_.append(buffer, static_cast<size_t>(n));
  }

  std::string& out_;
  double years_;
};

void WriteJoint(Writer& w, int number, const Joint& joint, double years) {
  w.Weld(number, joint);
  // The marker and the start of a repair come first in the joint, the
  // anomalies after them, the repair's end last: every row in the order of
  // the odometer.
  const double head = joint.start_m + 0.05;
  // The head is 5 cm past the girth weld, so these rows follow the weld row on the odometer.
  if (joint.marker == 1) {
    w.Event(head, "Above Ground Marker", "AGM " + std::to_string(number));
  } else if (joint.marker == 2) {
    w.Event(head, "Valve", "MLV " + std::to_string(number));
  }
  if (joint.repair == 1) w.Event(head + 0.01, "Start Composite Wrap", "");
  if (joint.repair == 2) w.Event(head + 0.01, "Sleeve Start", "");
  int members_left = 0;
  for (const Anomaly& a : joint.anomalies) {
    if (a.new_after_years <= years) continue;
    if (a.cluster_members > 0) {
      Anomaly cluster = a;
      // The cluster row sits at its first member's position and depth, with a box 150 mm longer
      // and 60 mm wider.
      cluster.length_mm = a.length_mm + 150;
      cluster.width_mm = a.width_mm + 60;
      w.Loss(cluster, joint.wall_mm, "Metal Loss Cluster",
             "cluster of anomalies");
      // The count includes the first member: with 3 members, this anomaly and the next two are
      // labelled as cluster members.
      members_left = a.cluster_members;
    }
    w.Loss(a, joint.wall_mm, "Metal Loss",
           members_left-- > 0 ? "cluster member" : "");
  }
  const double tail = joint.start_m + joint.length_m - 0.05;
  if (joint.repair == 1) w.Event(tail, "End Composite Wrap", "");
  if (joint.repair == 2) w.Event(tail, "Sleeve End", "");
}

void WriteFile(const fs::path& path, const std::string& text) {
  // Binary mode writes the CR LF endings unchanged.
  std::ofstream(path, std::ios::binary) << text;
}

class Folder {
 public:
  Folder() {
    std::string dir =
        (fs::temp_directory_path() / "tubalis-long-line-XXXXXX").string();
    // mkdtemp fills in the XXXXXX in place, hence data(); without a folder the benchmarks have no
    // files, so the process aborts.
    if (::mkdtemp(dir.data()) == nullptr) std::abort();
    dir_ = dir;
    // The braced options are anomalies, seed and years_before.
    WriteFile(dir_ / "linia10k.csv", LongLineTally({10'000, 25, 0}));
    WriteFile(dir_ / "linia100k.csv", LongLineTally({100'000, 25, 0}));
    WriteFile(dir_ / "dzien.csv", LongLineTally({2'600, 7, 0}));
    WriteFile(dir_ / "dzien2011.csv", LongLineTally({2'600, 7, 15}));
    WriteFile(dir_ / "dzien2019.csv", LongLineTally({2'600, 7, 7}));
  }
  ~Folder() {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  std::string path() const { return dir_.string(); }

 private:
  fs::path dir_;
};

}  // namespace

std::string LongLineTally(const LongLineOptions& options) {
  // The vendor writes point decimals whatever the reader's locale: a window
  // benchmark runs under the Polish one, whose printf writes a comma.
  struct CNumbers {
    // Only the numeric category is switched to C, and only for this thread; the destructor
    // restores the previous locale on any exit from the function.
    locale_t c = newlocale(LC_NUMERIC_MASK, "C", locale_t{});
    locale_t before = uselocale(c);
    ~CNumbers() {
      uselocale(before);
      freelocale(c);
    }
  } c_numbers;
  const std::vector<Joint> line = DrawLine(options);
  std::string out =
      "Joint Number,Log Dist. [m],Event Description,WT [mm],Depth [%],"
      "Length [mm],Width [mm],O'clock [hh:mm],ID/OD,"
      "Pipe Diameter (O.D.) [mm],SMYS [MPa],MAOP [bar],Comments\r\n";
  // The reserve assumes about 70 bytes per weld row and per anomaly row.
  out.reserve(70 * (line.size() + static_cast<size_t>(options.anomalies)));
  Writer writer(out, options.years_before);
  // Joints are numbered 10, 20, 30 and so on.
  int number = 10;
  for (const Joint& joint : line) {
    WriteJoint(writer, number, joint, options.years_before);
    number += 10;
  }
  return out;
}

const std::string& LongLineFolder() {
  // The function-local statics are built on the first call, and the folder is removed when the
  // Folder is destroyed at process exit.
  static const Folder folder;
  static const std::string path = folder.path();
  return path;
}

}  // namespace tubalis
