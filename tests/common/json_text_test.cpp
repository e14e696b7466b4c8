/*
 * Tests JSON text output: ShortestJsonDouble writes a double with the fewest digits that read back
 * to it, JsonText lays out a whole document with line breaks down to the second level, and
 * EmitJsonTextWithArray and EmitJsonTextStreamed write the same text piece by piece through a
 * callback, taking array elements from index callbacks instead of from the document. The streaming
 * tests join the pieces and compare them with JsonText of the filled document, so both paths must
 * agree byte for byte, and every piece but the last must be at least kJsonPieceBytes long.
 */
#include "common/json_text.h"
#include "row_name.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace tubalis {
namespace {

using test_support::RowName;

struct DoubleCase {
  const char* name;
  double value;
  const char* text;
};

// Googletest prints a parameter through this, so a failing instance shows only its row name.
void PrintTo(const DoubleCase& c, std::ostream* os) { *os << c.name; }

class ShortestJsonDoubleTest : public testing::TestWithParam<DoubleCase> {};

TEST_P(ShortestJsonDoubleTest, WritesTheShortestDigitsInJsonLayout) {
  EXPECT_EQ(ShortestJsonDouble(GetParam().value), GetParam().text);
}

// Plain notation runs from 0.0001 up to below 1e15, outside that an exponent with at least two
// digits ("1e-05"); whole numbers keep ".0"; 0.1 + 0.2 needs all 17 digits to read back; infinity
// and NaN become null since JSON has no literal for them.
const DoubleCase kDoubleCases[] = {
    {"WholeNumberKeepsPointZero", 508, "508.0"},
    {"Decimal", 8.1, "8.1"},
    {"Zero", 0.0, "0.0"},
    {"NegativeZero", -0.0, "-0.0"},
    {"Negative", -2.5, "-2.5"},
    {"SmallestPlain", 0.0001, "0.0001"},
    {"LargestExponentBelow", 0.00001, "1e-05"},
    {"LongestPlainFraction", 123456789012345.6, "123456789012345.6"},
    {"LargestPlainWhole", 999999999999999.0, "999999999999999.0"},
    {"ExponentFromFifteenDigitsOn", 1e15, "1e+15"},
    {"ExponentWithFraction", 1.5e20, "1.5e+20"},
    {"ThreeDigitExponent", 1e-300, "1e-300"},
    {"LargestDouble", std::numeric_limits<double>::max(),
     "1.7976931348623157e+308"},
    {"SmallestSubnormal", std::numeric_limits<double>::denorm_min(), "5e-324"},
    // Grisu2 (nlohmann's dump) writes 563.2800259701349.
    {"ShorterThanGrisu2", 563.280025970135, "563.280025970135"},
    {"SeventeenDigitsWhereNeeded", 0.1 + 0.2, "0.30000000000000004"},
    {"Infinity", std::numeric_limits<double>::infinity(), "null"},
    {"NotANumber", std::numeric_limits<double>::quiet_NaN(), "null"},
};

INSTANTIATE_TEST_SUITE_P(Doubles, ShortestJsonDoubleTest,
                         testing::ValuesIn(kDoubleCases),
                         RowName<DoubleCase>);

// The text of head plus the array, as pieces.
std::vector<std::string> Pieces(
    const nlohmann::ordered_json& head,
    const std::vector<nlohmann::ordered_json>& array) {
  // Each piece handed over is kept separately; the array goes under "b" after head's members, its
  // elements fetched by index.
  std::vector<std::string> pieces;
  EmitJsonTextWithArray(
      head, "b", array.size(),
      [&](size_t i) -> const nlohmann::ordered_json& { return array[i]; },
      [&](std::string_view piece) { pieces.emplace_back(piece); });
  return pieces;
}

// An element object at the second level is written on one line, and an empty array as "[]".
TEST(EmitJsonTextWithArray, GivesTheWholeDocumentsText) {
  nlohmann::ordered_json head = nlohmann::ordered_json::object();
  head["a"] = 1;
  EXPECT_THAT(
      Pieces(head, {2.5, nlohmann::ordered_json::object({{"x", nullptr}})}),
      testing::ElementsAre("{\n  \"a\": 1,\n  \"b\": [\n    2.5,\n"
                           "    {\"x\": null}\n  ]\n}\n"));
  EXPECT_THAT(Pieces(head, {}),
              testing::ElementsAre("{\n  \"a\": 1,\n  \"b\": []\n}\n"));
}

TEST(EmitJsonTextWithArray, CutsALongArrayIntoPieces) {
  nlohmann::ordered_json head = nlohmann::ordered_json::object();
  head["a"] = "x";
  // 300 strings of 1000 bytes make about 300,000 bytes, enough that the text must come out in at
  // least four pieces.
  const std::vector<nlohmann::ordered_json> array(300, std::string(1000, 'y'));
  const std::vector<std::string> pieces = Pieces(head, array);
  ASSERT_GE(pieces.size(), 4u);
  std::string joined;
  for (size_t i = 0; i < pieces.size(); ++i) {
    if (i + 1 < pieces.size()) {
      EXPECT_GE(pieces[i].size(), kJsonPieceBytes);
    }
    joined += pieces[i];
  }
  // The expected text comes from the same document built whole and given to JsonText.
  nlohmann::ordered_json whole = head;
  whole["b"] = array;
  EXPECT_EQ(joined, JsonText(whole));
}

// Streamed arrays stand where the head holds their empty placeholder, the
// others follow the head's members; the text is JsonText's of the whole.
TEST(EmitJsonTextStreamed, PutsEachArrayInItsPlaceAndTheRestLast) {
  using Json = nlohmann::ordered_json;
  Json head = Json::object();
  head["a"] = Json::array();
  head["n"] = 1;
  head["e"] = Json::array();  // streamed with no elements
  head["k"] = Json::array();  // not streamed: stays empty
  const std::vector<Json> a = {2.5, Json::object({{"x", nullptr}})};
  const std::vector<Json> c(400, std::string(500, 'z'));
  // The callback for "c" copies each element into this one shared value and returns it, so the
  // emitter must finish with an element before asking for the next.
  Json refilled;
  // "e" is streamed with no elements and stays "[]", and "c" has no placeholder, so it comes after
  // "k".
  const std::vector<JsonStreamedArray> arrays = {
      {"a", a.size(), [&](size_t i) -> const Json& { return a[i]; }},
      {"e", 0, [&](size_t i) -> const Json& { return a[i]; }},
      {"c", c.size(),
       [&](size_t i) -> const Json& { return refilled = c[i]; }}};
  std::vector<std::string> pieces;
  EmitJsonTextStreamed(head, arrays, [&](std::string_view piece) {
    pieces.emplace_back(piece);
  });
  Json whole = head;
  whole["a"] = a;
  whole["c"] = c;
  std::string joined;
  for (size_t i = 0; i < pieces.size(); ++i) {
    if (i + 1 < pieces.size()) {
      EXPECT_GE(pieces[i].size(), kJsonPieceBytes);
    }
    joined += pieces[i];
  }
  EXPECT_GE(pieces.size(), 3u);
  EXPECT_EQ(joined, JsonText(whole));
  // "a" keeps its place as the first member, ahead of "n".
  EXPECT_THAT(joined,
              testing::StartsWith("{\n  \"a\": [\n    2.5,\n"
                                  "    {\"x\": null}\n  ],\n  \"n\": 1,"));
}

// Arrays deeper in the document, named by their paths, stand where their
// placeholders do, on the line of their parent where it is written on one
// line; long ones go out in pieces too. A path the head does not hold adds
// nothing, and a placeholder no array names stays empty.
TEST(EmitJsonTextStreamed, PutsArraysByPathInsideObjectsAndArrays) {
  using Json = nlohmann::ordered_json;
  Json head = Json::object();
  head["previous"] = Json::object(
      {{"file", "stary.csv"}, {"pairs", Json::array()}, {"n", 2}});
  head["history"] = Json::array(
      {Json::object({{"file", "a.csv"}, {"pairs", Json::array()}}),
       Json::object({{"file", "b.csv"}, {"pairs", Json::array()}}),
       Json::object({{"file", "c.csv"}, {"pairs", Json::array()}})});
  head["last"] = nullptr;
  const auto pair = [](size_t i) {
    return Json::object({{"previous_row", i}, {"source_row", i + 5}});
  };
  std::vector<Json> long_list;
  // 4000 pairs are enough to need more than one piece.
  for (size_t i = 0; i < 4000; ++i) long_list.push_back(pair(i));
  const std::vector<Json> short_list = {pair(1), pair(2)};
  Json refilled;
  // Paths mix object keys and array indices; "history/7" lies beyond the three elements and
  // "absent" is not in the head, so both add nothing, and "history/2/pairs" has zero elements and
  // stays "[]".
  const std::vector<JsonStreamedArray> arrays = {
      {"previous/pairs", long_list.size(),
       [&](size_t i) -> const Json& { return refilled = long_list[i]; }},
      {"history/0/pairs", short_list.size(),
       [&](size_t i) -> const Json& { return short_list[i]; }},
      {"history/2/pairs", 0,
       [&](size_t i) -> const Json& { return short_list[i]; }},
      {"history/7/pairs", short_list.size(),
       [&](size_t i) -> const Json& { return short_list[i]; }},
      {"absent/pairs", short_list.size(),
       [&](size_t i) -> const Json& { return short_list[i]; }}};
  std::vector<std::string> pieces;
  EmitJsonTextStreamed(head, arrays, [&](std::string_view piece) {
    pieces.emplace_back(piece);
  });
  // Only the two paths with elements change the expected document; "history/1/pairs" is named by
  // no array and stays empty.
  Json whole = head;
  whole["previous"]["pairs"] = long_list;
  whole["history"][0]["pairs"] = short_list;
  std::string joined;
  for (const std::string& piece : pieces) joined += piece;
  EXPECT_GE(pieces.size(), 2u);
  EXPECT_EQ(joined, JsonText(whole));
  // Each history element sits at the second level, so its streamed pairs are written on that
  // element's single line.
  EXPECT_THAT(joined,
              testing::HasSubstr(
                  "\n  \"history\": [\n    {\"file\": \"a.csv\", \"pairs\": "
                  "[{\"previous_row\": 1, \"source_row\": 6}, "
                  "{\"previous_row\": 2, \"source_row\": 7}]},\n"
                  "    {\"file\": \"b.csv\", \"pairs\": []},\n"));
}

TEST(EmitJsonTextStreamed, EmptyHeadAndNoArraysIsAnEmptyObject) {
  std::string text;
  EmitJsonTextStreamed(nlohmann::ordered_json::object(), {},
                       [&](std::string_view piece) { text += piece; });
  // An empty head with no arrays gives the same "{}" and newline as JsonText.
  EXPECT_EQ(text, "{}\n");
  EXPECT_EQ(text, JsonText(nlohmann::ordered_json::object()));
}

// Members at the first level get their own lines, anything at the second level is written on one
// line, empty containers stay "{}" or "[]", and ordered_json keeps insertion order, so "z" comes
// before "a".
TEST(JsonText, BreaksLinesDownToTheSecondLevelAndKeepsKeyOrder) {
  nlohmann::ordered_json inner = nlohmann::ordered_json::object();
  inner["y"] = nlohmann::ordered_json::array({true, nullptr});
  inner["x"] = 2.5;
  inner["e"] = nlohmann::ordered_json::object();
  nlohmann::ordered_json value = nlohmann::ordered_json::object();
  // The quotes and the newline in the string are escaped, while the Polish letter is written as it
  // is.
  value["z"] = nlohmann::ordered_json::array({1, inner, "ciśnienie \"x\"\n"});
  value["a"] = nlohmann::ordered_json::object();
  value["m"] = nlohmann::ordered_json::object({{"k", -3}});
  value["e"] = nlohmann::ordered_json::array();
  EXPECT_EQ(JsonText(value),
            "{\n"
            "  \"z\": [\n"
            "    1,\n"
            "    {\"y\": [true, null], \"x\": 2.5, \"e\": {}},\n"
            "    \"ciśnienie \\\"x\\\"\\n\"\n"
            "  ],\n"
            "  \"a\": {},\n"
            "  \"m\": {\n"
            "    \"k\": -3\n"
            "  },\n"
            "  \"e\": []\n"
            "}\n");
  // The library reads it back as the same document.
  EXPECT_EQ(nlohmann::ordered_json::parse(JsonText(value)), value);
}

}  // namespace
}  // namespace tubalis
