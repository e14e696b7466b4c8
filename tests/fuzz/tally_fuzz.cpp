// libFuzzer targets for the tally readers. Any byte sequence must either
// load or end in a tubalis::Error; a crash, a sanitizer report or any other
// exception is a fault, and so is a failed load that leaves the job loaded
// or changes its defect count, or a loaded defect with a value that is not
// finite.
//   TALLY_FUZZ_CSV    the bytes as a CSV report
//   TALLY_FUZZ_XLSX   the bytes as an XLSX archive
//   TALLY_FUZZ_PARTS  the bytes as the worksheet and shared strings of an
//                     otherwise sound archive, split at the first "\n--\n",
//                     so that the mutations reach the XML and the rows
#include <zip.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "common/error.h"
#include "tally/tally.h"

namespace {

#if defined(TALLY_FUZZ_PARTS)
constexpr char kRels[] =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// A ZIP archive of `parts` (stored, with their CRCs), or "" when libzip
// refuses to write it.
std::string Archive(const std::string (&parts)[][2], std::size_t count) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
  zip_source_keep(buffer);
  zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
  for (std::size_t i = 0; archive != nullptr && i < count; ++i) {
    zip_source_t* part =
        zip_source_buffer(archive, parts[i][1].data(), parts[i][1].size(), 0);
    const zip_int64_t index =
        zip_file_add(archive, parts[i][0].c_str(), part, 0);
    zip_set_file_compression(archive, static_cast<zip_uint64_t>(index),
                             ZIP_CM_STORE, 0);
  }
  std::string out;
  if (archive != nullptr && zip_close(archive) == 0 &&
      zip_source_open(buffer) == 0) {
    char chunk[4096];
    for (zip_int64_t got;
         (got = zip_source_read(buffer, chunk, sizeof chunk)) > 0;) {
      out.append(chunk, static_cast<std::size_t>(got));
    }
    zip_source_close(buffer);
  }
  zip_source_free(buffer);
  zip_error_fini(&error);
  return out;
}

std::string WorkbookAround(std::string_view input) {
  const std::size_t split = input.find("\n--\n");
  const std::string sheet(input.substr(0, split));
  const std::string strings(
      split == std::string_view::npos ? "" : input.substr(split + 4));
  const std::string rel(kRels);
  const std::string parts[][2] = {
      {"_rels/.rels",
       "<Relationships><Relationship Id=\"r1\" Type=\"" + rel +
           "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
      {"xl/workbook.xml",
       "<workbook xmlns:r=\"" + rel +
           "\"><sheets><sheet name=\"S\" r:id=\"r1\"/></sheets></workbook>"},
      {"xl/_rels/workbook.xml.rels",
       "<Relationships><Relationship Id=\"r1\" Type=\"" + rel +
           "/worksheet\" Target=\"s.xml\"/><Relationship Id=\"r2\" Type=\"" +
           rel + "/sharedStrings\" Target=\"t.xml\"/></Relationships>"},
      {"xl/s.xml", sheet},
      {"xl/t.xml", strings},
  };
  return Archive(parts, std::size(parts));
}
#endif

void CheckLoaded(const tubalis::Job& job) {
  if (!job.DataLoaded || job.DefectCount < 0 ||
      job.DefectCount > job.Defects.Size()) {
    __builtin_trap();
  }
  for (int i = 1; i <= job.DefectCount; ++i) {
    const tubalis::TDefect& d = job.Defects[i];
    for (double v : {d.Position, d.Clock, d.Length, d.Width, d.Depth, d.Wall,
                     d.JointSmys, d.JointMaop}) {
      if (!std::isfinite(v)) __builtin_trap();
    }
    if (d.Nr != i || !(d.Wall > 0)) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static auto job = std::make_unique<tubalis::Job>();
  std::string_view input(reinterpret_cast<const char*>(data), size);
#if defined(TALLY_FUZZ_CSV)
  const tubalis::TallyFormat format = tubalis::TallyFormat::kCsv;
  const std::string bytes(input);
#elif defined(TALLY_FUZZ_XLSX)
  const tubalis::TallyFormat format = tubalis::TallyFormat::kXlsx;
  const std::string bytes(input);
#else
  const tubalis::TallyFormat format = tubalis::TallyFormat::kXlsx;
  const std::string bytes = WorkbookAround(input);
  if (bytes.empty()) return 0;
#endif
  const int32_t before = job->DefectCount;
  try {
    tubalis::LoadTallyBytes(*job, bytes, format, "fuzz");
    CheckLoaded(*job);
  } catch (const tubalis::Error&) {
    if (job->DataLoaded || job->DefectCount != before) __builtin_trap();
  }
  return 0;
}
