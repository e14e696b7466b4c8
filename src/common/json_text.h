// JSON documents as text, with every double in its shortest round-trip
// form.
#ifndef TUBALIS_COMMON_JSON_TEXT_H_
#define TUBALIS_COMMON_JSON_TEXT_H_

#include <cstddef>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace tubalis {

// The shortest decimal that reads back as exactly `x`, laid out as
// nlohmann::json lays out its numbers: a point and a zero after a whole
// number, the exponent form below 1e-4 and from 1e15 on. Not finite ->
// "null" (JSON has no infinity).
//   508.0 -> "508.0"; 8.1 -> "8.1"; 0.0001 -> "0.0001"; 1e-05 -> "1e-05";
//   1e15 -> "1e+15"; 563.280025970135 -> "563.280025970135"; -0.0 -> "-0.0"
// nlohmann's own dump (Grisu2) is not always shortest: it writes the last
// example as 563.2800259701349.
std::string ShortestJsonDouble(double x);

// `value` as text: members and elements down to the second level of
// nesting on lines of their own, indented by two blanks per level, deeper
// ones on the same line as {"a": 1, "b": [2, 3]}, so that an array of
// objects in the top object shows one object per line. Object keys in their
// stored order, strings as UTF-8 with a byte that is not valid UTF-8
// replaced by U+FFFD, doubles by ShortestJsonDouble. A final line end
// follows.
//   {"a": [1, {"x": 2.5, "y": [true]}], "b": null} ->
//   "{\n  \"a\": [\n    1,\n    {\"x\": 2.5, \"y\": [true]}\n  ],\n"
//   "  \"b\": null\n}\n"
std::string JsonText(const nlohmann::ordered_json& value);

// The text of JsonText for `head` with one more member `key`, last: an
// array of `count` elements that element(0), element(1), ... give one at a
// time (element may return the same object, refilled, every time). The
// text goes to emit(piece) in pieces of about kJsonPieceBytes, the last
// one shorter, so that a long array is held neither as objects nor as
// text.
//   head {"a": 1}, key "b", elements 2.5 and {"x": null} -> the pieces of
//   "{\n  \"a\": 1,\n  \"b\": [\n    2.5,\n    {\"x\": null}\n  ]\n}\n"
inline constexpr size_t kJsonPieceBytes = 64 * 1024;
void EmitJsonTextWithArray(
    const nlohmann::ordered_json& head, const std::string& key, size_t count,
    const std::function<const nlohmann::ordered_json&(size_t)>& element,
    const std::function<void(std::string_view)>& emit);

// An array member of a top object whose elements are made one at a time
// as its text is written: element(0) .. element(count - 1), each of which
// may return the same object, refilled. `key` is the member's key, or the
// path to an array deeper in the document, its steps (keys of objects,
// indices of arrays) joined by "/": "previous/weld_matches",
// "history/0/weld_matches".
struct JsonStreamedArray {
  std::string key;
  size_t count = 0;
  std::function<const nlohmann::ordered_json&(size_t)> element;
};

// The text of JsonText for `head` in which the member of each streamed
// array's key or path (an empty array in `head`, holding the member's place
// among the others) has the streamed array's elements, and the streamed
// arrays of a plain key `head` does not name follow its members, in their
// order (a path `head` does not hold adds nothing). In pieces as
// EmitJsonTextWithArray: a document of many large arrays is held neither
// as objects nor as text.
//   head {"a": [], "b": 1}, streamed "a" with 2.5 and "c" with null ->
//   the pieces of "{\n  \"a\": [\n    2.5\n  ],\n  \"b\": 1,\n"
//   "  \"c\": [\n    null\n  ]\n}\n"
void EmitJsonTextStreamed(const nlohmann::ordered_json& head,
                          const std::vector<JsonStreamedArray>& arrays,
                          const std::function<void(std::string_view)>& emit);

}  // namespace tubalis

#endif  // TUBALIS_COMMON_JSON_TEXT_H_
