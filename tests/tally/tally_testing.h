// Helpers of the tally tests: loading text or bytes, catching the refusal,
// and building small XLSX archives part by part with libzip.
#ifndef TUBALIS_TESTS_TALLY_TALLY_TESTING_H_
#define TUBALIS_TESTS_TALLY_TALLY_TESTING_H_

#include <gtest/gtest.h>
#include <zip.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/error.h"
#include "tally/tally.h"

namespace tubalis::testing {

inline std::string TallyData(const std::string& name) {
  return std::string(TUBALIS_TEST_DATA) + "/tally/" + name;
}

// A fresh job on the heap, loaded from a CSV text; throws TallyError.
inline std::unique_ptr<Job> LoadCsv(const std::string& text,
                                    const TallyOptions& options = {}) {
  auto job = std::make_unique<Job>();
  LoadTallyBytes(*job, text, TallyFormat::kCsv, "raport.csv", options);
  return job;
}

inline std::unique_ptr<Job> LoadXlsx(const std::string& bytes,
                                     const TallyOptions& options = {}) {
  auto job = std::make_unique<Job>();
  LoadTallyBytes(*job, bytes, TallyFormat::kXlsx, "raport.xlsx", options);
  return job;
}

// The refusal of a load; fails the test when the load succeeds.
inline TallyError LoadError(const std::string& bytes, TallyFormat format,
                            const TallyOptions& options = {}) {
  auto job = std::make_unique<Job>();
  const std::string name =
      format == TallyFormat::kCsv ? "raport.csv" : "raport.xlsx";
  try {
    LoadTallyBytes(*job, bytes, format, name, options);
  } catch (const TallyError& e) {
    EXPECT_FALSE(job->DataLoaded);
    return e;
  }
  ADD_FAILURE() << "the load did not fail";
  return TallyError("");
}

inline TallyError CsvError(const std::string& text,
                           const TallyOptions& options = {}) {
  return LoadError(text, TallyFormat::kCsv, options);
}

// A ZIP archive holding `parts` (name -> bytes), deflated as a spreadsheet
// program stores them.
inline std::string ZipArchive(const std::map<std::string, std::string>& parts) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
  zip_source_keep(buffer);
  zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
  EXPECT_NE(archive, nullptr);
  for (const auto& [name, bytes] : parts) {
    zip_source_t* part =
        zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
    EXPECT_GE(zip_file_add(archive, name.c_str(), part, ZIP_FL_ENC_UTF_8), 0);
  }
  EXPECT_EQ(zip_close(archive), 0);
  std::string out;
  EXPECT_EQ(zip_source_open(buffer), 0);
  char chunk[4096];
  for (zip_int64_t got;
       (got = zip_source_read(buffer, chunk, sizeof chunk)) > 0;) {
    out.append(chunk, static_cast<std::size_t>(got));
  }
  zip_source_close(buffer);
  zip_source_free(buffer);
  zip_error_fini(&error);
  return out;
}

constexpr char kMainNs[] =
    "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr char kRelNs[] =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// The parts of a workbook around its sheets (name, sheetData content);
// shared strings and styles when given.
inline std::map<std::string, std::string> WorkbookParts(
    const std::vector<std::pair<std::string, std::string>>& sheets,
    const std::string& shared_strings = "", const std::string& styles = "") {
  const std::string rel = std::string(kRelNs);
  std::map<std::string, std::string> parts;
  parts["[Content_Types].xml"] =
      "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/"
      "package/2006/content-types\"/>";
  parts["_rels/.rels"] =
      "<?xml version=\"1.0\"?><Relationships "
      "xmlns=\"http://schemas.openxmlformats.org/"
      "package/2006/relationships\"><Relationship Id=\"rId1\" Type=\"" +
      rel + "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>";
  std::string book = "<?xml version=\"1.0\"?><workbook xmlns=\"" +
                     std::string(kMainNs) + "\" xmlns:r=\"" + rel +
                     "\"><sheets>";
  std::string links =
      "<?xml version=\"1.0\"?><Relationships "
      "xmlns=\"http://schemas.openxmlformats.org/"
      "package/2006/relationships\">";
  for (std::size_t i = 0; i < sheets.size(); ++i) {
    const std::string n = std::to_string(i + 1);
    book += "<sheet name=\"" + sheets[i].first + "\" sheetId=\"" + n +
            "\" r:id=\"rId" + n + "\"/>";
    links += "<Relationship Id=\"rId" + n + "\" Type=\"" + rel +
             "/worksheet\" Target=\"worksheets/sheet" + n + ".xml\"/>";
    parts["xl/worksheets/sheet" + n + ".xml"] =
        "<?xml version=\"1.0\"?><worksheet xmlns=\"" + std::string(kMainNs) +
        "\"><sheetData>" + sheets[i].second + "</sheetData></worksheet>";
  }
  if (!shared_strings.empty()) {
    links += "<Relationship Id=\"rIdS\" Type=\"" + rel +
             "/sharedStrings\" Target=\"sharedStrings.xml\"/>";
    parts["xl/sharedStrings.xml"] = "<?xml version=\"1.0\"?><sst xmlns=\"" +
                                    std::string(kMainNs) + "\">" +
                                    shared_strings + "</sst>";
  }
  if (!styles.empty()) {
    links += "<Relationship Id=\"rIdT\" Type=\"" + rel +
             "/styles\" Target=\"/xl/styles.xml\"/>";
    parts["xl/styles.xml"] = "<?xml version=\"1.0\"?><styleSheet xmlns=\"" +
                             std::string(kMainNs) + "\">" + styles +
                             "</styleSheet>";
  }
  parts["xl/workbook.xml"] = book + "</sheets></workbook>";
  parts["xl/_rels/workbook.xml.rels"] = links + "</Relationships>";
  return parts;
}

// An inline-string cell and a number cell.
inline std::string Text(const std::string& ref, const std::string& text) {
  return "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t>" + text +
         "</t></is></c>";
}
inline std::string Number(const std::string& ref, const std::string& value,
                          const std::string& style = "") {
  return "<c r=\"" + ref + "\"" +
         (style.empty() ? "" : " s=\"" + style + "\"") + "><v>" + value +
         "</v></c>";
}
inline std::string Row(int number, const std::string& cells) {
  return "<row r=\"" + std::to_string(number) + "\">" + cells + "</row>";
}

}  // namespace tubalis::testing

#endif  // TUBALIS_TESTS_TALLY_TALLY_TESTING_H_
