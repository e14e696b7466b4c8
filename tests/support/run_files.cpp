/*
 * Renders an InspectionRun in the two formats the program reads, and writes text to disk.
 * TallyCsvText puts welds and anomalies into slots by row number, so CSV order is the run's row
 * order. DataFileText drops vendor clusters, sorts by distance and numbers the rest from 1. Both
 * print numbers through Exact so that the values read back equal the run's doubles.
 */
#include "run_files.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <vector>

namespace tubalis {
namespace {

// %.17g prints enough significant digits that parsing the text gives back the same double; 40
// characters leave room for sign, digits, point and exponent.
std::string Exact(double value) {
  char text[40];
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

// Rounds to whole seconds first, so 4.25 h becomes 15300 s and prints as 4:15:00. Hours are not
// wrapped.
std::string ClockText(double hours) {
  long seconds = std::lround(hours * 3600);
  char text[32];
  std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", seconds / 3600,
                seconds / 60 % 60, seconds % 60);
  return text;
}

}  // namespace

std::string TallyCsvText(const InspectionRun& run, double diameter_mm) {
  const size_t count = run.welds.size() + run.anomalies.size();
  std::vector<std::string> lines(count);
  for (const RunWeld& w : run.welds) {
    assert(w.row >= 2 && static_cast<size_t>(w.row - 2) < count);
    lines[static_cast<size_t>(w.row - 2)] = w.joint + "," + Exact(w.distance_m) +
                                            ",Girth Weld,,,,,,," +
                                            Exact(diameter_mm);
  }
  for (const RunAnomaly& a : run.anomalies) {
    assert(a.row >= 2 && static_cast<size_t>(a.row - 2) < count);
    lines[static_cast<size_t>(a.row - 2)] =
        "," + Exact(a.distance_m) + "," +
        (a.vendor_cluster ? "Cluster" : "Metal Loss") + "," +
        Exact(a.wall_mm) + "," + Exact(a.depth_mm) + "," +
        Exact(a.length_mm) + "," + Exact(a.width_mm) + "," +
        ClockText(a.clock_h) + "," + (a.internal ? "Internal" : "External") +
        ",";
  }
  std::string text =
      "Joint Number,Log Dist. [m],Event Description,WT [mm],Depth [mm],"
      "Length [mm],Width [mm],O'clock [hh:mm],ID/OD,"
      "Pipe Diameter (O.D.) [mm]\n";
  // Slot i holds row i + 2. If two features share a row, or a row is skipped, some slot stays
  // empty and the assertion in this loop fails.
  for (const std::string& line : lines) {
    assert(!line.empty());
    text += line + "\n";
  }
  return text;
}

std::string DataFileText(const InspectionRun& run, double diameter_mm) {
  std::vector<RunAnomaly> anomalies;
  for (const RunAnomaly& a : run.anomalies) {
    if (!a.vendor_cluster) anomalies.push_back(a);
  }
  std::stable_sort(anomalies.begin(), anomalies.end(),
                   [](const RunAnomaly& x, const RunAnomaly& y) {
                     return x.distance_m < y.distance_m;
                   });
  char diameter[64];
  std::snprintf(diameter, sizeof diameter, "Srednica %s\n",
                Exact(diameter_mm).c_str());
  std::string text = "\nPrzebieg syntetyczny\nDo testow porownania\n";
  text += diameter;
  text += "\n\n\n\n";
  int nr = 0;
  for (const RunAnomaly& a : anomalies) {
    text += std::to_string(++nr) + " " + Exact(a.distance_m) + " " +
            (a.internal ? "w" : "z") + " " + Exact(a.clock_h) + " " +
            Exact(a.length_mm) + " " + Exact(a.width_mm) + " " +
            Exact(a.depth_mm) + " " + Exact(a.wall_mm) + "\n";
  }
  return text;
}

void WriteTextFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  // flush reports failure through the stream state, so a path that cannot be opened or a failed
  // write throws.
  if (!out.flush()) throw std::runtime_error("cannot write " + path);
}

}  // namespace tubalis
