// The JSON result file of a job: the job's values, each defect's existing
// B31G results and its three methods. UTF-8, written beside the listings.
#ifndef TUBALIS_METHODS_JSON_RESULT_H_
#define TUBALIS_METHODS_JSON_RESULT_H_

#include <cstddef>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "job/job.h"
#include "methods/methods.h"

namespace tubalis {

// What other parts of the program add to the document, each in its own
// place: `job` sets members of the top object after the job's own (before
// "defects"), `defect` sets members of each defect after its own, by
// the defect's slot (1-based). A defect hook must set the same keys in the
// same order for every defect: one object is refilled for each.
// An array of the top object made element by element as the file is
// written (the plan's lines, the clusters: one per defect of a long line),
// so that the document never holds it whole: `job` sets the member to an
// empty array where it stands among the others, and `fill` sets element
// `index` (0-based) of `count`: the members of an object, or the value
// itself (a row number), on a value that is null at the first hook of the
// chain.
struct JsonArrayAddition {
  size_t count = 0;
  std::function<void(size_t index, nlohmann::ordered_json& element)> fill;
};

struct JsonAdditions {
  std::function<void(nlohmann::ordered_json& top)> job;
  std::function<void(int slot, nlohmann::ordered_json& defect)> defect;
  // By the member's key, or by the path of an array deeper in the top
  // object, its keys and indices joined by "/" ("previous/weld_matches"):
  // a key or path where the top object holds no array adds nothing.
  std::map<std::string, JsonArrayAddition> arrays;
};

// The arrays of `additions` made whole into `top`, at the places its `job`
// hook kept for them: the document as objects, where it is not written.
void FillJsonArrays(const JsonAdditions& additions,
                    nlohmann::ordered_json& top);

// `first`'s members, then `second`'s, in every place (an array's count is
// `first`'s when both give the array).
JsonAdditions ChainJsonAdditions(JsonAdditions first, JsonAdditions second);

// The highest SMYS, SMTS and MAOP applied to a defect, beside the lowest
// the document gives: "smys_mpa_max", "smts_mpa_max" (null when no SMTS is
// known) and "maop_mpa_max" at the top (AppliedSmys, AppliedSmts,
// AppliedMaop). `job` must outlive the hook.
JsonAdditions AppliedRangesJsonAdditions(const Job& job,
                                         std::optional<double> user_smts);

// The document, keys in this order (values only show the form; numbers are
// the doubles held, null where a value does not exist):
//   {"file": "rura.txt", "diameter_mm": 508.0, "smys_mpa": 360.0,
//    "smts_mpa": 460.0, "maop_mpa": 8.1, "design_pressure_mpa": 8.1,
//    "format": "txt", "defects": [{"number": 1, "position_m": 306.83, "side": "z",
//      "clock_h": 4.7, "length_mm": 491.6, "width_mm": 100.3,
//      "depth_mm": 2.8, "wall_mm": 8.0, "short": false, "reduction": 0.721,
//      "max_length_mm": 78.8, "l_star": null, "long_reduction": 0.721,
//      "methods": {"b31g": {"failure_pressure_mpa": 8.1,
//        "safe_pressure_mpa": 5.8, "erf": 1.39, "applicable": true,
//        "note": "", "allowable_length_mm": 120.5,
//        "allowable_length_unlimited": false, "allowable_depth_mm": 2.1},
//        "modified_b31g": {...}, "dnv_rp_f101": {...}},
//      "governing": "b31g", "source_row": null, "joint": null,
//      "vendor_cluster": false, "shape_class": "general",
//      "shape_class_vendor": null}]}
// - file: the data file's name without its folder.
// - smys_mpa, maop_mpa: LowestSmys, LowestMaop (Smys and Maop for a text
//   file); smts_mpa: the lowest SMTS applied to a defect (AppliedSmts), null
//   when unknown. A file whose defects share one SMYS gives the SMTS of its
//   grade; joints of different grades give the lowest of their SMTS, not
//   the grade of the lowest SMYS.
// - format: "csv" or "xlsx" for a vendor's tally, else "txt".
// - number: the defect's Nr; side: its code letter without the blank in
//   front (Windows-1250 converted).
// - short .. long_reduction: the assessment's IsShort, Reduction, LMax,
//   LStar, LongReduction; null where AssessDefects does not write them for
//   this defect (ResultsWrittenFor). The job must have been assessed.
// - methods: MethodResult of each method. An unlimited allowable length is
//   null with allowable_length_unlimited true; a method not computed has
//   null numbers, applicable false and its reason in note.
// - governing: MethodKey of MethodSet::governing, or null.
// - source_row: the defect's row in the tally, joint: the vendor's joint
//   number (a number when written as a plain integer, "10" -> 10, else the
//   text, "1030A"), both null for a text file; vendor_cluster: whether the
//   vendor combined the defect from others (false for a text file).
// - then, on every defect of a tally whose joints differ in SMYS (MAOP),
//   "smys_mpa" (DefectSmys) and/or "maop_mpa" (DefectMaop); on none
//   otherwise.
// - shape_class: ShapeClassKey of ClassifyShape(Length, Width, Wall), null
//   where it has none; shape_class_vendor: the key of the vendor's class
//   (ShapeClassVendor), null where the tally gives none and for a text file.
// `sets` holds one MethodSet per defect (AssessJobMethods). Throws
// ArithmeticError where ResultsWrittenFor does.
nlohmann::ordered_json JobResultJson(const Job& job,
                                     const std::vector<MethodSet>& sets,
                                     std::optional<double> user_smts,
                                     const JsonAdditions& additions = {});

// The same with the methods computed here.
nlohmann::ordered_json JobResultJson(const Job& job,
                                     std::optional<double> user_smts);

// One method's object, as in "methods" above.
nlohmann::ordered_json MethodResultJson(const MethodResult& result);

// JsonText(JobResultJson(job, sets, user_smts)), byte for byte: the job's
// members one per line, then each defect on a line of its own. Made one
// defect at a time: a job of 1000 defects is about 1.1 MB of text, and as
// objects it would be several times that.
std::string JobResultText(const Job& job, const std::vector<MethodSet>& sets,
                          std::optional<double> user_smts,
                          const JsonAdditions& additions = {});

// Writes JobResultText to the data file's name with its last three
// characters replaced by "json" (rura.txt -> rura.json), as the listings are
// written; throws IoError as WriteBesideDataFile does. The first form takes
// the methods already computed, the second computes them.
void WriteJsonResult(const Job& job, const std::vector<MethodSet>& sets,
                     std::optional<double> user_smts,
                     const JsonAdditions& additions = {});
void WriteJsonResult(const Job& job, std::optional<double> user_smts);

}  // namespace tubalis

#endif  // TUBALIS_METHODS_JSON_RESULT_H_
