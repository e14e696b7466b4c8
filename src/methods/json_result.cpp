#include "methods/json_result.h"

#include <algorithm>
#include <cassert>
#include <charconv>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "assessment/assess.h"
#include "assessment/pressure.h"
#include "assessment/shape_class.h"
#include "common/beside_data_file.h"
#include "common/codepage.h"
#include "common/json_text.h"
#include "methods/defect_input.h"

namespace tubalis {
namespace {

using Json = nlohmann::ordered_json;

// An empty object with room for its members, spared the growth by doubling
// (a document holds thousands of small objects).
Json Object(size_t members) {
  Json object = Json::object();
  object.get_ref<Json::object_t&>().reserve(members);
  return object;
}

Json OrNull(std::optional<double> value) {
  if (!value) return nullptr;
  return *value;
}

Json OrNull(bool written, double value) {
  if (!written) return nullptr;
  return value;
}

// The name without its folder, as the user named the file.
std::string FileName(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Side holds the blank that separates the letter from the position.
std::string SideText(const std::string& side) {
  size_t begin = 0;
  size_t end = side.size();
  auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
  while (begin < end && blank(side[begin])) ++begin;
  while (end > begin && blank(side[end - 1])) --end;
  return Cp1250ToUtf8(std::string_view(side).substr(begin, end - begin));
}

// Sets the members of an object in the file's order: a new (or null)
// object gets them appended, an object filled before (an earlier defect's,
// with the same keys) has them overwritten in place, without looking up a
// key or allocating anything for a number.
class Members {
 public:
  explicit Members(Json& object) : members_(ObjectOf(object)) {}

  // The next member itself, to be filled in place.
  Json& Next(std::string_view key) {
    if (next_ < members_.size()) {
      const auto member =
          members_.begin() + static_cast<std::ptrdiff_t>(next_++);
      assert(member->first == key);
      return member->second;
    }
    ++next_;
    return members_.emplace(std::string(key), nullptr).first->second;
  }

  void Set(std::string_view key, Json value) { Next(key) = std::move(value); }

 private:
  static Json::object_t& ObjectOf(Json& object) {
    if (object.is_null()) object = Json::object();
    return object.get_ref<Json::object_t&>();
  }

  Json::object_t& members_;
  size_t next_ = 0;
};

void FillMethodJson(const MethodResult& result, Json& out) {
  Members m(out);
  m.Set("failure_pressure_mpa", OrNull(result.failure_pressure));
  m.Set("safe_pressure_mpa", OrNull(result.safe_pressure));
  m.Set("erf", OrNull(result.erf));
  m.Set("applicable", result.applicable);
  m.Set("note", result.note);
  m.Set("allowable_length_mm", OrNull(result.allowable_length));
  m.Set("allowable_length_unlimited", result.allowable_length_unlimited);
  m.Set("allowable_depth_mm", OrNull(result.allowable_depth));
}

// A joint number the vendor wrote as a plain integer ("10", "-3") is a
// number in the file; anything else ("1030A", "0010", "12.5") stays the
// text the vendor wrote, so that nothing of it is lost.
Json JointJson(const std::string& joint) {
  if (joint.empty()) return nullptr;
  const std::string_view digits =
      joint.front() == '-' ? std::string_view(joint).substr(1) : joint;
  const bool integer =
      !digits.empty() && digits.size() <= 18 &&
      std::all_of(digits.begin(), digits.end(),
                  [](char c) { return c >= '0' && c <= '9'; }) &&
      (digits.size() == 1 || digits.front() != '0') && joint != "-0";
  if (integer) return std::stoll(joint);
  return Cp1250ToUtf8(joint);
}

// Where the defect came from: its row and joint in a vendor's tally (null
// for a text file) and whether the vendor combined it from others; then the
// joint's SMYS and MAOP, on every defect of a job whose joints differ in
// them and on none otherwise, so that every defect has the same keys.
// Whether the joints differ in SMYS and in MAOP: the same for every defect
// of a document, and each a pass over the defects, so found once.
struct JointValues {
  explicit JointValues(const Job& job)
      : smys_differs(SmysDiffersBetweenJoints(job)),
        maop_differs(MaopDiffersBetweenJoints(job)) {}
  bool smys_differs;
  bool maop_differs;
};

void FillSourceJson(const Job& job, const TDefect& defect,
                    const JointValues& joints, Members& m) {
  m.Set("source_row",
        defect.SourceRow > 0 ? Json(defect.SourceRow) : Json());
  m.Set("joint", JointJson(defect.Joint));
  m.Set("vendor_cluster", defect.VendorCluster);
  if (joints.smys_differs) m.Set("smys_mpa", DefectSmys(job, defect));
  if (joints.maop_differs) m.Set("maop_mpa", DefectMaop(job, defect));
}

Json ShapeJson(std::optional<ShapeClass> shape) {
  if (!shape) return nullptr;
  return std::string(ShapeClassKey(*shape));
}

// The anomaly's dimension class by its reported sizes, and the vendor's own
// where the tally gives one: the two are kept apart, as they may differ on
// a class boundary.
void FillShapeJson(const TDefect& defect, Members& m) {
  m.Set("shape_class",
        ShapeJson(ClassifyShape(defect.Length, defect.Width, defect.Wall)));
  m.Set("shape_class_vendor", ShapeJson(defect.ShapeClassVendor));
}

void FillDefectJson(const Job& job, int slot, const MethodSet& set,
                    const JointValues& joints, Json& out) {
  const TDefect& defect = job.Defects[slot];
  const WrittenResults written = ResultsWrittenFor(job, slot);
  Members m(out);
  m.Set("number", defect.Nr);
  m.Set("position_m", defect.Position);
  m.Set("side", SideText(defect.Side));
  m.Set("clock_h", defect.Clock);
  m.Set("length_mm", defect.Length);
  m.Set("width_mm", defect.Width);
  m.Set("depth_mm", defect.Depth);
  m.Set("wall_mm", defect.Wall);
  m.Set("short", defect.IsShort);
  m.Set("reduction", defect.Reduction);
  m.Set("max_length_mm", OrNull(written.lmax, defect.LMax));
  m.Set("l_star", OrNull(written.lstar, defect.LStar));
  m.Set("long_reduction", OrNull(written.long_reduction, defect.LongReduction));
  Members methods(m.Next("methods"));
  for (const Method method : kMethods) {
    FillMethodJson(set[method], methods.Next(MethodKey(method)));
  }
  m.Set("governing",
        set.governing ? Json(std::string(MethodKey(*set.governing))) : Json());
  FillSourceJson(job, defect, joints, m);
  FillShapeJson(defect, m);
}

// The members before "defects".
Json JobJson(const Job& job, std::optional<double> user_smts) {
  Json out = Object(8);
  // The job's SMYS and MAOP as the listings print them: the lowest over the
  // joints of a tally that gives them per joint, else the job's own.
  const double smys = LowestSmys(job);
  out["file"] = FileName(job.DataFileName);
  out["diameter_mm"] = job.Diameter;
  out["smys_mpa"] = smys;
  const std::optional<AppliedRange> smts = AppliedSmts(job, user_smts);
  out["smts_mpa"] =
      OrNull(smts ? std::optional<double>(smts->lowest) : std::nullopt);
  out["maop_mpa"] = LowestMaop(job);
  out["design_pressure_mpa"] = job.DesignPressure;
  out["format"] = IsTallyJob(job) ? job.SourceFormat : std::string("txt");
  return out;
}

Json TopJson(const Job& job, std::optional<double> user_smts,
             const JsonAdditions& additions) {
  Json out = JobJson(job, user_smts);
  if (additions.job) additions.job(out);
  return out;
}

void FillDefect(const Job& job, int slot, const MethodSet& set,
                const JointValues& joints, const JsonAdditions& additions,
                Json& out) {
  FillDefectJson(job, slot, set, joints, out);
  if (additions.defect) additions.defect(slot, out);
}

// A defect's line is about 1.1 kB.
constexpr size_t kExpectedDefectBytes = 1200;

}  // namespace

JsonAdditions ChainJsonAdditions(JsonAdditions first, JsonAdditions second) {
  JsonAdditions chained;
  if (first.job || second.job) {
    chained.job = [a = first.job, b = second.job](Json& top) {
      if (a) a(top);
      if (b) b(top);
    };
  }
  if (first.defect || second.defect) {
    chained.defect = [a = std::move(first.defect),
                      b = std::move(second.defect)](int slot, Json& defect) {
      if (a) a(slot, defect);
      if (b) b(slot, defect);
    };
  }
  chained.arrays = std::move(first.arrays);
  for (auto& [key, added] : second.arrays) {
    JsonArrayAddition& array = chained.arrays[key];
    if (!array.fill) {
      array = std::move(added);
      continue;
    }
    array.fill = [a = std::move(array.fill), b = std::move(added.fill)](
                     size_t index, Json& element) {
      a(index, element);
      b(index, element);
    };
  }
  return chained;
}

JsonAdditions AppliedRangesJsonAdditions(const Job& job,
                                         std::optional<double> user_smts) {
  JsonAdditions additions;
  additions.job = [&job, user_smts](Json& top) {
    const std::optional<AppliedRange> smts = AppliedSmts(job, user_smts);
    top["smys_mpa_max"] = AppliedSmys(job).highest;
    top["smts_mpa_max"] =
        OrNull(smts ? std::optional<double>(smts->highest) : std::nullopt);
    top["maop_mpa_max"] = AppliedMaop(job).highest;
  };
  return additions;
}

Json MethodResultJson(const MethodResult& result) {
  Json out = Object(8);
  FillMethodJson(result, out);
  return out;
}

namespace {

// The array at `key` (a member of `top`, or a path of keys and indices
// joined by "/"), or null where `top` holds none there.
const Json* ArrayAt(const Json& top, const std::string& key) {
  const Json* at = &top;
  size_t begin = 0;
  while (true) {
    const size_t slash = key.find('/', begin);
    const std::string step = key.substr(begin, slash - begin);
    if (at->is_object()) {
      const auto found = at->find(step);
      if (found == at->end()) return nullptr;
      at = &*found;
    } else if (at->is_array()) {
      size_t index = 0;
      const auto [end, error] =
          std::from_chars(step.data(), step.data() + step.size(), index);
      if (error != std::errc() || end != step.data() + step.size() ||
          index >= at->size()) {
        return nullptr;
      }
      at = &(*at)[index];
    } else {
      return nullptr;
    }
    if (slash == std::string::npos) break;
    begin = slash + 1;
  }
  return at->is_array() ? at : nullptr;
}

}  // namespace

void FillJsonArrays(const JsonAdditions& additions, Json& top) {
  for (const auto& [key, array] : additions.arrays) {
    // `top` is this function's to change; the walk only reads it.
    Json* elements = const_cast<Json*>(ArrayAt(top, key));
    if (elements == nullptr) continue;
    for (size_t i = 0; i < array.count; ++i) {
      Json element;
      array.fill(i, element);
      elements->push_back(std::move(element));
    }
  }
}

Json JobResultJson(const Job& job, const std::vector<MethodSet>& sets,
                   std::optional<double> user_smts,
                   const JsonAdditions& additions) {
  assert(static_cast<int>(sets.size()) == job.DefectCount);
  Json out = TopJson(job, user_smts, additions);
  FillJsonArrays(additions, out);
  Json& defects = out["defects"] = Json::array();
  defects.get_ref<Json::array_t&>().reserve(sets.size());
  const JointValues joints(job);
  for (int slot = 1; slot <= job.DefectCount; ++slot) {
    defects.push_back(Object(20));
    FillDefect(job, slot, sets[slot - 1], joints, additions, defects.back());
  }
  return out;
}

Json JobResultJson(const Job& job, std::optional<double> user_smts) {
  return JobResultJson(job, AssessJobMethods(job, user_smts), user_smts);
}

namespace {

// The document's text in pieces. One defect object, refilled for each
// defect: the document of a large job is never held as objects.
void EmitJobResultText(const Job& job, const std::vector<MethodSet>& sets,
                       std::optional<double> user_smts,
                       const JsonAdditions& additions,
                       const std::function<void(std::string_view)>& emit) {
  assert(static_cast<int>(sets.size()) == job.DefectCount);
  const Json top = TopJson(job, user_smts, additions);
  // One element object for all of the streamed arrays, made anew for each
  // element: their elements differ in their keys.
  Json element;
  std::vector<JsonStreamedArray> arrays;
  for (const auto& [key, array] : additions.arrays) {
    if (ArrayAt(top, key) == nullptr) continue;
    arrays.push_back(
        {key, array.count, [&element, &array](size_t i) -> const Json& {
           element = nullptr;
           array.fill(i, element);
           return element;
         }});
  }
  Json defect = Object(20);
  const JointValues joints(job);
  arrays.push_back({"defects", sets.size(), [&](size_t i) -> const Json& {
                      FillDefect(job, static_cast<int>(i) + 1, sets[i], joints,
                                 additions, defect);
                      return defect;
                    }});
  EmitJsonTextStreamed(top, arrays, emit);
}

}  // namespace

std::string JobResultText(const Job& job, const std::vector<MethodSet>& sets,
                          std::optional<double> user_smts,
                          const JsonAdditions& additions) {
  std::string text;
  text.reserve(kExpectedDefectBytes * (sets.size() + 1));
  EmitJobResultText(job, sets, user_smts, additions,
                    [&](std::string_view piece) { text += piece; });
  return text;
}

void WriteJsonResult(const Job& job, const std::vector<MethodSet>& sets,
                     std::optional<double> user_smts,
                     const JsonAdditions& additions) {
  WriteBesideDataFile(job.DataFileName, DataFileKindOf(job), "json",
                      [&](const ByteSink& sink) {
                        EmitJobResultText(job, sets, user_smts, additions,
                                          sink);
                      });
}

void WriteJsonResult(const Job& job, std::optional<double> user_smts) {
  WriteJsonResult(job, AssessJobMethods(job, user_smts), user_smts);
}

}  // namespace tubalis
