// Helpers of the tally tests: loading text or bytes, catching the refusal,
// and building small XLSX workbooks part by part.
#ifndef TUBALIS_TESTS_TALLY_TALLY_TESTING_H_
#define TUBALIS_TESTS_TALLY_TALLY_TESTING_H_

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/error.h"
#include "tally/tally.h"
#include "zip_parts.h"

namespace tubalis::testing {

// Joins the data directory given by the build macro TUBALIS_TEST_DATA with the tally subfolder, so
// TallyData("tolerancja.csv") names "<data>/tally/tolerancja.csv"; the macro must expand to
// something std::string can be built from.
inline std::string TallyData(const std::string& name) {
  return std::string(TUBALIS_TEST_DATA) + "/tally/" + name;
}

// A fresh job on the heap, loaded from a CSV text; throws TallyError.
inline std::unique_ptr<Job> LoadCsv(const std::string& text,
                                    const TallyOptions& options = {}) {
  // The loader fills the job passed by reference, so the job is made first and handed back loaded.
  // The name "raport.csv" is the one refusals and warnings quote, as in "Plik raport.csv, wiersz
  // 1, ...".
  auto job = std::make_unique<Job>();
  LoadTallyBytes(*job, text, TallyFormat::kCsv, "raport.csv", options);
  return job;
}

// Same as LoadCsv for XLSX bytes; refusals then quote "raport.xlsx".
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
  // The name follows the format so the messages tests compare against start with the right file
  // name.
  const std::string name =
      format == TallyFormat::kCsv ? "raport.csv" : "raport.xlsx";
  try {
    LoadTallyBytes(*job, bytes, format, name, options);
  } catch (const TallyError& e) {
    // A refused load must leave the job marked as not loaded. EXPECT rather than ASSERT, because
    // gtest's ASSERT macros need a function returning void and this one returns the error.
    EXPECT_FALSE(job->DataLoaded);
    return e;
  }
  // ADD_FAILURE records a failure without leaving the function, so an error value is still
  // returned and the caller's checks of row, column or text run on it.
  ADD_FAILURE() << "the load did not fail";
  return TallyError("");
}

inline TallyError CsvError(const std::string& text,
                           const TallyOptions& options = {}) {
  return LoadError(text, TallyFormat::kCsv, options);
}

// XLSX archives are built by the shared test support.
using test_support::ZipArchive;

constexpr char kMainNs[] =
    "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr char kRelNs[] =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// The parts of a workbook around its sheets (name, sheetData content);
// shared strings and styles when given.
inline std::map<std::string, std::string> WorkbookParts(
    const std::vector<std::pair<std::string, std::string>>& sheets,
    const std::string& shared_strings = "", const std::string& styles = "") {
  // Each map key is a part's path inside the archive and each value its XML. Relationship targets
  // in xl/_rels/workbook.xml.rels are relative to xl/.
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
  // Sheet i gets n = i + 1 for its sheetId, its relationship id and its file. For example, the
  // second sheet gets sheetId 2, rId2 and xl/worksheets/sheet2.xml.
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
  // An empty argument leaves out both the part and its relationship. The ids rIdS and rIdT cannot
  // clash with the numbered sheet ids.
  if (!shared_strings.empty()) {
    links += "<Relationship Id=\"rIdS\" Type=\"" + rel +
             "/sharedStrings\" Target=\"sharedStrings.xml\"/>";
    parts["xl/sharedStrings.xml"] = "<?xml version=\"1.0\"?><sst xmlns=\"" +
                                    std::string(kMainNs) + "\">" +
                                    shared_strings + "</sst>";
  }
  if (!styles.empty()) {
    // This target starts with a slash, which under the packaging conventions is a path from the
    // archive root, unlike the relative targets above.
    links += "<Relationship Id=\"rIdT\" Type=\"" + rel +
             "/styles\" Target=\"/xl/styles.xml\"/>";
    parts["xl/styles.xml"] = "<?xml version=\"1.0\"?><styleSheet xmlns=\"" +
                             std::string(kMainNs) + "\">" + styles +
                             "</styleSheet>";
  }
  // The closing tags come last because the loop and both optional parts append to book and links.
  parts["xl/workbook.xml"] = book + "</sheets></workbook>";
  parts["xl/_rels/workbook.xml.rels"] = links + "</Relationships>";
  return parts;
}

// An inline-string cell and a number cell.
inline std::string Text(const std::string& ref, const std::string& text) {
  return "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t>" + text +
         "</t></is></c>";
}
// The style is an index into the styles part's cellXfs; empty leaves out s, so the cell takes
// style 0. Number("G2", "0.5", "1") gives <c r="G2" s="1"><v>0.5</v></c>.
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
