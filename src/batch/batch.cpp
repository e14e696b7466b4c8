#include "batch/batch.h"

#include <algorithm>
#include <charconv>
#include <memory>

#include "actions/compute_action.h"
#include "assessment/pressure.h"
#include "charts/chart.h"
#include "common/error.h"
#include "common/file_names.h"
#include "common/number_forms.h"
#include "job/data_file.h"

namespace tubalis {
namespace {

std::string BaseName(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// One line an engineer can scan: how many defects of each class, how many
// lower the safe pressure below MAOP, the worst ratio, and the files written.
std::string Summary(const Job& job) {
  int short_count = 0;
  int reduced = 0;
  double lowest = 1.0;
  for (int i = 1; i <= job.DefectCount; ++i) {
    const TDefect& d = job.Defects[i];
    if (d.IsShort) ++short_count;
    if (d.Reduction < 1.0) {
      ++reduced;
      lowest = std::min(lowest, d.Reduction);
    }
  }
  const std::string& name = job.DataFileName;
  std::string line = name + ": wad " + std::to_string(job.DefectCount) +
                     " (krótkich " + std::to_string(short_count) +
                     ", długich " + std::to_string(job.DefectCount - short_count) +
                     "), z redukcją ciśnienia " + std::to_string(reduced) +
                     ", najmniejsza redukcja " +
                     (reduced ? WriteFixed(lowest, 0, 3) : std::string("-")) +
                     "; MAOP " + WriteFixed(job.Maop, 0, 1) +
                     " MPa; zapisano " + BaseName(ReplaceLastChars(name, 3, "wyn")) +
                     ", " + BaseName(ReplaceLastChars(name, 3, "tab")) + ", " +
                     BaseName(ChartFileName(name, 1)) + ", " +
                     BaseName(ChartFileName(name, 2));
  return line;
}

void ProcessFile(Job& job, const std::string& path,
                 const BatchOptions& options) {
  LoadDataFile(job, path);
  job.Smys = options.smys;
  ComputeDesignPressure(job);
  job.Maop = job.DesignPressure;
  if (options.maop) ApplyMaop(job, *options.maop);
  ComputeHooks hooks;
  hooks.decimal = options.decimal;
  RunComputeAction(job, hooks);
}

}  // namespace

std::optional<double> ParseMpa(std::string_view text) {
  std::string normal(text);
  std::replace(normal.begin(), normal.end(), ',', '.');
  // Digits with at most one point and at least one digit: no sign, blank or
  // exponent, so a typing slip is refused rather than read as something else.
  if (normal.find_first_not_of("0123456789.") != std::string::npos ||
      std::count(normal.begin(), normal.end(), '.') > 1 ||
      normal.find_first_of("0123456789") == std::string::npos) {
    return std::nullopt;
  }
  if (normal.front() == '.') normal.insert(0, "0");
  double value = 0;
  const char* last = normal.data() + normal.size();
  const auto [end, ec] = std::from_chars(normal.data(), last, value);
  if (ec != std::errc() || end != last) return std::nullopt;
  return value;
}

int RunBatch(const BatchOptions& options, std::ostream& out, std::ostream& err) {
  int status = 0;
  for (const std::string& path : options.files) {
    // A fresh job per file: nothing of an earlier file can leak into this one.
    auto job = std::make_unique<Job>();
    try {
      ProcessFile(*job, path, options);
      out << Summary(*job) << '\n';
    } catch (const Error& e) {
      err << "tubalis-batch: " << path << ": " << e.what() << '\n';
      status = 1;
    }
    out.flush();
  }
  return status;
}

}  // namespace tubalis
