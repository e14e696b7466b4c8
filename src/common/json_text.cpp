#include "common/json_text.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>

namespace tubalis {
namespace {

using Json = nlohmann::ordered_json;

// nlohmann's limits of the plain form: decimal point positions -3 .. 15.
constexpr int kSmallestPlainPoint = -3;
constexpr int kLargestPlainPoint = 15;

void AppendExponent(int exponent, std::string& out) {
  out += 'e';
  out += exponent < 0 ? '-' : '+';
  const int magnitude = std::abs(exponent);
  if (magnitude < 10) out += '0';
  out += std::to_string(magnitude);
}

// digits d1d2...dk with the decimal point `point` places after d1's left
// side (value = 0.d1d2...dk * 10^point).
void AppendLaidOut(std::string_view digits, int point, std::string& out) {
  const int count = static_cast<int>(digits.size());
  if (count <= point && point <= kLargestPlainPoint) {
    out += digits;
    out.append(static_cast<size_t>(point - count), '0');
    out += ".0";
  } else if (0 < point && point <= kLargestPlainPoint) {
    out += digits.substr(0, static_cast<size_t>(point));
    out += '.';
    out += digits.substr(static_cast<size_t>(point));
  } else if (kSmallestPlainPoint <= point && point <= 0) {
    out += "0.";
    out.append(static_cast<size_t>(-point), '0');
    out += digits;
  } else {
    out += digits[0];
    if (count > 1) {
      out += '.';
      out += digits.substr(1);
    }
    AppendExponent(point - 1, out);
  }
}

// The digits and exponent of the shortest form, laid out anew.
void AppendScientificLaidOut(double x, std::string& out) {
  std::array<char, 32> text;
  const char* const end = std::to_chars(text.data(), text.data() + text.size(),
                                        x, std::chars_format::scientific)
                              .ptr;
  std::array<char, 20> digits;
  size_t count = 0;
  const char* c = text.data();
  for (; *c != 'e'; ++c) {
    if (*c != '.') digits[count++] = *c;
  }
  ++c;  // past 'e'
  if (*c == '+') ++c;
  int exponent = 0;
  std::from_chars(c, end, exponent);
  AppendLaidOut(std::string_view(digits.data(), count), exponent + 1, out);
}

// Within the plain range, std::to_chars's own choice, when it is the plain
// form, is already the layout wanted but for ".0" after a whole number;
// this is the case of nearly every number of a result file.
constexpr double kPlainFrom = 1e-4;
constexpr double kPlainBelow = 1e15;

void AppendDouble(double x, std::string& out) {
  if (!std::isfinite(x)) {
    out += "null";
    return;
  }
  if (std::signbit(x)) out += '-';
  x = std::abs(x);
  if (x == 0) {
    out += "0.0";
    return;
  }
  // std::to_chars without a precision gives the shortest digits that read
  // back exactly.
  if (kPlainFrom <= x && x < kPlainBelow) {
    std::array<char, 32> text;
    const char* const end =
        std::to_chars(text.data(), text.data() + text.size(), x).ptr;
    const std::string_view plain(text.data(),
                                 static_cast<size_t>(end - text.data()));
    if (plain.find('e') == std::string_view::npos) {
      out += plain;
      if (plain.find('.') == std::string_view::npos) out += ".0";
      return;
    }
  }
  AppendScientificLaidOut(x, out);
}

// Printable ASCII without quote or backslash: the text stands as it is.
constexpr std::array<bool, 256> PlainBytes() {
  std::array<bool, 256> plain{};
  for (int byte = 0x20; byte < 0x7F; ++byte) plain[byte] = true;
  plain['"'] = false;
  plain['\\'] = false;
  return plain;
}
constexpr std::array<bool, 256> kPlainBytes = PlainBytes();

bool NeedsNoEscape(std::string_view text) {
  for (const char c : text) {
    if (!kPlainBytes[static_cast<unsigned char>(c)]) return false;
  }
  return true;
}

// Escaping and the check of UTF-8 are the library's; the plain keys and
// numbers-only texts that make up most of a document skip it.
void AppendString(const std::string& text, std::string& out) {
  if (NeedsNoEscape(text)) {
    const size_t at = out.size();
    out.resize(at + text.size() + 2);
    out[at] = '"';
    text.copy(out.data() + at + 1, text.size());
    out.back() = '"';
    return;
  }
  out += Json(text).dump(-1, ' ', false, Json::error_handler_t::replace);
}

void AppendInteger(long long n, std::string& out) {
  std::array<char, 24> text;
  const char* const end =
      std::to_chars(text.data(), text.data() + text.size(), n).ptr;
  out.append(text.data(), static_cast<size_t>(end - text.data()));
}

// Members and elements at this depth or above begin a line of their own;
// deeper ones follow on the line: one defect of the result file per line.
constexpr int kLineLevels = 2;

// Before a member or element at depth `level`: `separator` ("{", "[" or
// ","), then a line end and the indent, or a blank after a comma.
void AppendSeparator(std::string_view separator, int level, std::string& out) {
  out += separator;
  if (level <= kLineLevels) {
    out += '\n';
    out.append(static_cast<size_t>(2 * level), ' ');
  } else if (separator == ",") {
    out += ' ';
  }
}

// The closing bracket of a container at depth `level`.
void AppendClose(char bracket, int level, std::string& out) {
  if (level + 1 <= kLineLevels) {
    out += '\n';
    out.append(static_cast<size_t>(2 * level), ' ');
  }
  out += bracket;
}

void AppendValue(const Json& value, int level, std::string& out);

// The members of an object, each behind "{" (the first) or ",".
void AppendMembers(const Json::object_t& members, int level,
                   std::string_view& separator, std::string& out) {
  for (const auto& [key, member] : members) {
    AppendSeparator(separator, level + 1, out);
    separator = ",";
    AppendString(key, out);
    out += ": ";
    AppendValue(member, level + 1, out);
  }
}

void AppendObject(const Json& value, int level, std::string& out) {
  const Json::object_t& members = value.get_ref<const Json::object_t&>();
  if (members.empty()) {
    out += "{}";
    return;
  }
  std::string_view separator = "{";
  AppendMembers(members, level, separator, out);
  AppendClose('}', level, out);
}

void AppendArray(const Json& value, int level, std::string& out) {
  const Json::array_t& elements = value.get_ref<const Json::array_t&>();
  if (elements.empty()) {
    out += "[]";
    return;
  }
  std::string_view separator = "[";
  for (const Json& element : elements) {
    AppendSeparator(separator, level + 1, out);
    separator = ",";
    AppendValue(element, level + 1, out);
  }
  AppendClose(']', level, out);
}

void AppendValue(const Json& value, int level, std::string& out) {
  switch (value.type()) {
    case Json::value_t::object:
      AppendObject(value, level, out);
      return;
    case Json::value_t::array:
      AppendArray(value, level, out);
      return;
    case Json::value_t::string:
      AppendString(value.get_ref<const std::string&>(), out);
      return;
    case Json::value_t::number_float:
      AppendDouble(value.get<double>(), out);
      return;
    case Json::value_t::number_integer:
      AppendInteger(value.get<long long>(), out);
      return;
    case Json::value_t::boolean:
      out += value.get<bool>() ? "true" : "false";
      return;
    case Json::value_t::null:
      out += "null";
      return;
    default:
      // Unsigned numbers and binary: the library's own text.
      out += value.dump();
      return;
  }
}

}  // namespace

std::string ShortestJsonDouble(double x) {
  std::string out;
  AppendDouble(x, out);
  return out;
}

std::string JsonText(const nlohmann::ordered_json& value) {
  std::string out;
  AppendValue(value, 0, out);
  out += '\n';
  return out;
}

namespace {

// The text of one streamed array as a value at depth `level`.
void AppendStreamedArray(const JsonStreamedArray& array, int level,
                         const std::function<void(std::string_view)>& emit,
                         std::string& out) {
  if (array.count == 0) {
    out += "[]";
    return;
  }
  std::string_view separator = "[";
  for (size_t i = 0; i < array.count; ++i) {
    AppendSeparator(separator, level + 1, out);
    separator = ",";
    AppendValue(array.element(i), level + 1, out);
    if (out.size() >= kJsonPieceBytes) {
      emit(out);
      out.clear();
    }
  }
  AppendClose(']', level, out);
}

// A streamed array and the steps of its path still to be taken below the
// value being written.
struct PendingArray {
  const JsonStreamedArray* array;
  size_t step;  // index into path of the next step
  std::vector<std::string> path;
};

std::vector<std::string> PathOf(const std::string& key) {
  std::vector<std::string> path;
  size_t begin = 0;
  while (true) {
    const size_t slash = key.find('/', begin);
    path.push_back(key.substr(begin, slash - begin));
    if (slash == std::string::npos) return path;
    begin = slash + 1;
  }
}

// The arrays of `pending` whose next step is `name`, a step further on.
std::vector<PendingArray> Below(const std::vector<PendingArray>& pending,
                                const std::string& name) {
  std::vector<PendingArray> below;
  for (const PendingArray& p : pending) {
    if (p.step < p.path.size() && p.path[p.step] == name) {
      below.push_back(p);
      ++below.back().step;
    }
  }
  return below;
}

// `value` at depth `level`, with the streamed arrays that stand inside it:
// a pending array whose path ends here takes the place of an empty array.
void AppendWithStreamed(const Json& value, int level,
                        const std::vector<PendingArray>& pending,
                        const std::function<void(std::string_view)>& emit,
                        std::string& out) {
  if (pending.empty()) {
    AppendValue(value, level, out);
    return;
  }
  for (const PendingArray& p : pending) {
    if (p.step == p.path.size() && value.is_array() && value.empty()) {
      AppendStreamedArray(*p.array, level, emit, out);
      return;
    }
  }
  std::string_view separator;
  const auto child = [&](const std::string& name, const Json& member) {
    AppendSeparator(separator, level + 1, out);
    separator = ",";
    if (value.is_object()) {
      AppendString(name, out);
      out += ": ";
    }
    AppendWithStreamed(member, level + 1, Below(pending, name), emit, out);
  };
  if (value.is_object() && !value.empty()) {
    separator = "{";
    for (const auto& [key, member] : value.get_ref<const Json::object_t&>()) {
      child(key, member);
    }
    AppendClose('}', level, out);
  } else if (value.is_array() && !value.empty()) {
    separator = "[";
    const Json::array_t& elements = value.get_ref<const Json::array_t&>();
    for (size_t i = 0; i < elements.size(); ++i) {
      child(std::to_string(i), elements[i]);
    }
    AppendClose(']', level, out);
  } else {
    AppendValue(value, level, out);
  }
}

}  // namespace

void EmitJsonTextWithArray(
    const nlohmann::ordered_json& head, const std::string& key, size_t count,
    const std::function<const nlohmann::ordered_json&(size_t)>& element,
    const std::function<void(std::string_view)>& emit) {
  EmitJsonTextStreamed(head, {JsonStreamedArray{key, count, element}}, emit);
}

void EmitJsonTextStreamed(const nlohmann::ordered_json& head,
                          const std::vector<JsonStreamedArray>& arrays,
                          const std::function<void(std::string_view)>& emit) {
  std::string out;
  out.reserve(2 * kJsonPieceBytes);
  std::string_view separator = "{";
  const auto member = [&](const std::string& key) {
    AppendSeparator(separator, 1, out);
    separator = ",";
    AppendString(key, out);
    out += ": ";
  };
  std::vector<PendingArray> pending;
  for (const JsonStreamedArray& array : arrays) {
    pending.push_back({&array, 0, PathOf(array.key)});
  }
  const Json::object_t& members = head.get_ref<const Json::object_t&>();
  for (const auto& [key, value] : members) {
    member(key);
    AppendWithStreamed(value, 1, Below(pending, key), emit, out);
    if (out.size() >= kJsonPieceBytes) {
      emit(out);
      out.clear();
    }
  }
  for (const JsonStreamedArray& array : arrays) {
    if (array.key.find('/') != std::string::npos ||
        members.find(array.key) != members.end()) {
      continue;
    }
    member(array.key);
    AppendStreamedArray(array, 1, emit, out);
  }
  if (separator == "{") {
    out += "{}";
  } else {
    AppendClose('}', 0, out);
  }
  out += '\n';
  emit(out);
}

}  // namespace tubalis
