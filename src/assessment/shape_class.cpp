/*
 * Sorts a metal-loss anomaly into one of seven dimension classes, and maps each class to its JSON
 * key, its Polish name and the vendor's codes. ClassifyShape turns each double into the decimal it
 * prints as (Reported). It takes A as the wall or 10 mm, whichever is larger, and passes the three
 * decimals to ClassOf. ClassOf tests the classes in a fixed order, using products instead of
 * quotients. ParseVendorShapeClass folds the text with FoldCode and matches it against either
 * column of kVendorNames.
 */
#include "assessment/shape_class.h"

#include <array>
#include <charconv>
#include <cmath>
#include <string>
#include <system_error>

#include "tally/decimal.h"

namespace tubalis {
namespace {

// The smallest A: below a 10 mm wall the classes keep their 10 mm scale.
constexpr std::string_view kMinimumA = "10";

// The double as the decimal it was reported as: its shortest form that
// reads back to it. 3 times the double nearest 14.3 is not the double
// nearest 42.9, but 3 times 14.3 is 42.9.
Decimal Reported(double value) {
  // The shortest round-trip form of any finite double fits well within 32 characters, so to_chars
  // cannot run out of room here.
  std::array<char, 32> text{};
  const auto [end, error] =
      std::to_chars(text.data(), text.data() + text.size(), value);
  (void)error;  // 32 characters hold every finite double
  // Only the characters up to `end` are parsed, with '.' as the decimal point that to_chars
  // writes.
  return *Decimal::Parse(std::string_view(text.data(), end), '.');
}

struct Sizes {
  Decimal length;
  Decimal width;
  Decimal a;
};

bool AtLeast(const Decimal& value, const Decimal& bound) {
  return value.Compare(bound) >= 0;
}
bool Below(const Decimal& value, const Decimal& bound) {
  return value.Compare(bound) < 0;
}

// L/W >= 2 and L/W <= 0.5 as products, which a decimal holds exactly.
bool RatioAtLeastTwo(const Sizes& s) {
  // L >= 2W: L 20, W 10 compares 20 with 20 and holds, so the boundary case counts as ratio two.
  return AtLeast(s.length, s.width.Times(Decimal::Constant("2")));
}
bool RatioAtMostHalf(const Sizes& s) {
  // L/W <= 0.5 is tested as W >= 2L: L 10, W 20 compares 20 with 20 and holds.
  return !Below(s.width, s.length.Times(Decimal::Constant("2")));
}

// Traced for L 20, W 10, t 8: A is 10 and 3A is 30. W 10 < 30 rules out general. L >= 2W rules out
// pitting. W lies in [10, 30) with ratio two, so the result is axial grooving.
ShapeClass ClassOf(const Sizes& s) {
  const Decimal& a = s.a;
  const Decimal a3 = a.Times(Decimal::Constant("3"));
  const Decimal a6 = a.Times(Decimal::Constant("6"));
  const bool w_from_a = AtLeast(s.width, a);
  const bool l_from_a = AtLeast(s.length, a);
  if (AtLeast(s.width, a3) && AtLeast(s.length, a3))
    return ShapeClass::kGeneral;
  // Pitting excludes both ratio bounds, so L/W exactly 2 or exactly 0.5 falls through to the
  // grooving tests below.
  if (w_from_a && Below(s.width, a6) && l_from_a && Below(s.length, a6) &&
      !RatioAtMostHalf(s) && !RatioAtLeastTwo(s)) {
    return ShapeClass::kPitting;
  }
  if (w_from_a && Below(s.width, a3) && RatioAtLeastTwo(s))
    return ShapeClass::kAxialGrooving;
  if (RatioAtMostHalf(s) && l_from_a && Below(s.length, a3))
    return ShapeClass::kCircumferentialGrooving;
  // Both sizes below A; once this fails, at least one of them reaches A.
  if (!w_from_a && !l_from_a) return ShapeClass::kPinhole;
  if (!w_from_a) return ShapeClass::kAxialSlotting;
  // W >= A and L < A: what remains once the classes above are passed.
  return ShapeClass::kCircumferentialSlotting;
}

// ASCII lower case, "_" and "-" as blanks, runs of blanks as one, none at
// the ends.
std::string FoldCode(std::string_view text) {
  std::string out;
  bool blank = false;
  for (char c : text) {
    if (c == '_' || c == '-' || c == ' ' || c == '\t' || c == '\r' ||
        c == '\n') {
      blank = true;
      continue;
    }
    // A space is added only before a following character and only after some output, so blanks at
    // either end vanish: "  Axial__Grooving " folds to "axial grooving".
    if (blank && !out.empty()) out += ' ';
    blank = false;
    // Only A to Z are lowered; every other byte, including UTF-8 bytes, is copied unchanged.
    out += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return out;
}

struct VendorName {
  std::string_view code;  // folded
  std::string_view word;  // folded
  ShapeClass shape;
};
constexpr VendorName kVendorNames[] = {
    {"gene", "general", ShapeClass::kGeneral},
    {"pitt", "pitting", ShapeClass::kPitting},
    {"axgr", "axial grooving", ShapeClass::kAxialGrooving},
    {"cigr", "circumferential grooving", ShapeClass::kCircumferentialGrooving},
    {"pinh", "pinhole", ShapeClass::kPinhole},
    {"axsl", "axial slotting", ShapeClass::kAxialSlotting},
    {"cisl", "circumferential slotting", ShapeClass::kCircumferentialSlotting},
};

}  // namespace

std::optional<ShapeClass> ClassifyShape(double length_mm, double width_mm,
                                        double wall_mm) {
  // The negated comparisons also reject NaN, and a zero or negative length or width returns
  // nullopt.
  if (!std::isfinite(length_mm) || !std::isfinite(width_mm) ||
      !std::isfinite(wall_mm) || !(length_mm > 0) || !(width_mm > 0)) {
    return std::nullopt;
  }
  const Decimal wall = Reported(wall_mm);
  const Decimal minimum = Decimal::Constant(kMinimumA);
  // A wall below 10 mm, or a zero or negative wall, gives A = 10.
  Sizes sizes{Reported(length_mm), Reported(width_mm),
              AtLeast(wall, minimum) ? wall : minimum};
  return ClassOf(sizes);
}

std::string_view ShapeClassKey(ShapeClass shape) {
  switch (shape) {
    case ShapeClass::kGeneral:
      return "general";
    case ShapeClass::kPitting:
      return "pitting";
    case ShapeClass::kAxialGrooving:
      return "axial_grooving";
    case ShapeClass::kCircumferentialGrooving:
      return "circumferential_grooving";
    case ShapeClass::kPinhole:
      return "pinhole";
    case ShapeClass::kAxialSlotting:
      return "axial_slotting";
    case ShapeClass::kCircumferentialSlotting:
      return "circumferential_slotting";
  }
  // Reached only for a value outside the seven enumerators.
  return "";
}

std::string_view ShapeClassName(ShapeClass shape) {
  switch (shape) {
    case ShapeClass::kGeneral:
      return "ogólna";
    case ShapeClass::kPitting:
      return "wżerowa";
    case ShapeClass::kAxialGrooving:
      return "rowek osiowy";
    case ShapeClass::kCircumferentialGrooving:
      return "rowek obwodowy";
    case ShapeClass::kPinhole:
      return "nakłucie";
    case ShapeClass::kAxialSlotting:
      return "szczelina osiowa";
    case ShapeClass::kCircumferentialSlotting:
      return "szczelina obwodowa";
  }
  // Reached only for a value outside the seven enumerators.
  return "";
}

std::optional<ShapeClass> ParseVendorShapeClass(std::string_view text) {
  const std::string folded = FoldCode(text);
  for (const VendorName& name : kVendorNames) {
    // Matches either the folded four-letter code or the folded English name; the first table entry
    // that matches wins.
    if (folded == name.code || folded == name.word) return name.shape;
  }
  return std::nullopt;
}

}  // namespace tubalis
