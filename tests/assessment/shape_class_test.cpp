// The dimension classes of metal-loss anomalies: every boundary of the
// table, the parameter A = max(t, 10 mm), and the vendors' codes.
#include "assessment/shape_class.h"

#include <gtest/gtest.h>

#include <iterator>
#include <limits>
#include <optional>
#include <string>

namespace tubalis {
namespace {

using enum ShapeClass;

struct ShapeCase {
  const char* why;
  double length, width, wall;
  std::optional<ShapeClass> expected;
};

// Worked by hand from the table, A = max(t, 10 mm); each row sits on the
// edge it names or just beside it.
constexpr ShapeCase kShapeCases[] = {
    // W and L exactly 3A: general; a hundredth below: the next class.
    {"W = L = 3A", 30, 30, 8, kGeneral},
    {"W just below 3A, L/W near 1", 30, 29.99, 8, kPitting},
    {"L just below 3A, W = 6A", 29.99, 60, 8, kCircumferentialGrooving},
    {"W = 3A, L/W 2", 60, 30, 8, kGeneral},
    {"W just below 3A, L/W >= 2", 60, 29.99, 8, kAxialGrooving},
    // t exactly 10 mm gives A 10; above it A follows the wall.
    {"t = 10 mm: 3A = 30", 30, 30, 10, kGeneral},
    {"t = 10.01 mm: 3A = 30.03", 30, 30, 10.01, kPitting},
    {"t below 10 mm: A stays 10", 9.99, 9.99, 6.4, kPinhole},
    // 3A and 1A of a thick wall as written, not as the doubles multiply:
    // 3 x double(14.3) lies above double(42.9), 3 x double(10.3) above
    // double(30.9).
    {"t 14.3: W = L = 42.9 = 3A", 42.9, 42.9, 14.3, kGeneral},
    {"t 10.3: W = L = 30.9 = 3A", 30.9, 30.9, 10.3, kGeneral},
    {"t 14.3: W = L = A", 14.3, 14.3, 14.3, kPitting},
    {"t 14.3: L just below A", 14.29, 14.3, 14.3, kCircumferentialSlotting},
    {"t 14.3: W just below A", 14.3, 14.29, 14.3, kAxialSlotting},
    // L/W exactly 2 and exactly 0.5 leave pitting.
    {"L/W = 2", 20, 10, 8, kAxialGrooving},
    {"L/W just below 2", 19.99, 10, 8, kPitting},
    {"L/W = 0.5", 10, 20, 8, kCircumferentialGrooving},
    {"L/W just above 0.5", 10.01, 20, 8, kPitting},
    {"L/W = 0.5 of a wide loss, L = A", 10, 59.99, 8, kCircumferentialGrooving},
    // Below 1A in one or both directions.
    {"both below A", 9.99, 9.99, 8, kPinhole},
    {"W below A, L = A", 10, 9.99, 8, kAxialSlotting},
    {"W below A, long", 500, 2, 8, kAxialSlotting},
    {"W = A, L below A", 9.99, 10, 8, kCircumferentialSlotting},
    {"a ring: W far beyond 3A, L below A", 5, 1500, 8,
     kCircumferentialSlotting},
    // Not reported: no class.
    {"W 0", 150, 0, 8, std::nullopt},
    {"L 0", 0, 40, 8, std::nullopt},
};

TEST(ClassifyShape, MatchesTheTableOnEveryBoundary) {
  for (const ShapeCase& c : kShapeCases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(ClassifyShape(c.length, c.width, c.wall), c.expected);
  }
}

TEST(ClassifyShape, NoClassForSizesThatAreNotNumbers) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(ClassifyShape(nan, 40, 8), std::nullopt);
  EXPECT_EQ(ClassifyShape(150, inf, 8), std::nullopt);
  EXPECT_EQ(ClassifyShape(150, 40, nan), std::nullopt);
  EXPECT_EQ(ClassifyShape(-1, 40, 8), std::nullopt);
}

TEST(ShapeClassNames, KeysAndPolishNamesOfEveryClass) {
  struct Names {
    ShapeClass shape;
    const char* key;
    const char* polish;
  };
  constexpr Names kNames[] = {
      {kGeneral, "general", "ogólna"},
      {kPitting, "pitting", "wżerowa"},
      {kAxialGrooving, "axial_grooving", "rowek osiowy"},
      {kCircumferentialGrooving, "circumferential_grooving", "rowek obwodowy"},
      {kPinhole, "pinhole", "nakłucie"},
      {kAxialSlotting, "axial_slotting", "szczelina osiowa"},
      {kCircumferentialSlotting, "circumferential_slotting",
       "szczelina obwodowa"},
  };
  ASSERT_EQ(std::size(kNames), std::size(kShapeClasses));
  for (std::size_t i = 0; i < std::size(kNames); ++i) {
    SCOPED_TRACE(kNames[i].key);
    EXPECT_EQ(kShapeClasses[i], kNames[i].shape);
    EXPECT_EQ(ShapeClassKey(kNames[i].shape), kNames[i].key);
    EXPECT_EQ(ShapeClassName(kNames[i].shape), kNames[i].polish);
  }
}

TEST(ParseVendorShapeClass, CodesAndWordsInAnyCase) {
  struct Code {
    const char* text;
    std::optional<ShapeClass> expected;
  };
  constexpr Code kCodes[] = {
      {"GENE", kGeneral},
      {"PITT", kPitting},
      {"AXGR", kAxialGrooving},
      {"CIGR", kCircumferentialGrooving},
      {"PINH", kPinhole},
      {"AXSL", kAxialSlotting},
      {"CISL", kCircumferentialSlotting},
      {"pitt", kPitting},
      {" Pitting ", kPitting},
      {"GENERAL", kGeneral},
      {"Axial Grooving", kAxialGrooving},
      {"circumferential-grooving", kCircumferentialGrooving},
      {"axial_slotting", kAxialSlotting},
      {"Circumferential  Slotting", kCircumferentialSlotting},
      {"Pinhole", kPinhole},
      {"PIT", std::nullopt},
      {"AXGRX", std::nullopt},
      {"grooving", std::nullopt},
      {"", std::nullopt},
  };
  for (const Code& c : kCodes) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseVendorShapeClass(c.text), c.expected);
  }
}

}  // namespace
}  // namespace tubalis
