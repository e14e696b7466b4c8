// The dimension class of a metal-loss anomaly, as in-line inspection standards
// and verifications name an anomaly's shape: by its length L, width W and
// the geometric parameter A = max(t, 10 mm) of the wall t.
#ifndef TUBALIS_ASSESSMENT_SHAPE_CLASS_H_
#define TUBALIS_ASSESSMENT_SHAPE_CLASS_H_

#include <optional>
#include <string_view>

namespace tubalis {

enum class ShapeClass {
  kGeneral,
  kPitting,
  kAxialGrooving,
  kCircumferentialGrooving,
  kPinhole,
  kAxialSlotting,
  kCircumferentialSlotting,
};

inline constexpr ShapeClass kShapeClasses[] = {
    ShapeClass::kGeneral,
    ShapeClass::kPitting,
    ShapeClass::kAxialGrooving,
    ShapeClass::kCircumferentialGrooving,
    ShapeClass::kPinhole,
    ShapeClass::kAxialSlotting,
    ShapeClass::kCircumferentialSlotting,
};

// The first class whose condition holds, in this order (A = max(t, 10 mm)):
//   general:                  W >= 3A and L >= 3A
//   pitting:                  1A <= W < 6A, 1A <= L < 6A, 0.5 < L/W < 2
//   axial grooving:           1A <= W < 3A and L/W >= 2
//   circumferential grooving: L/W <= 0.5 and 1A <= L < 3A
//   pinhole:                  W < 1A and L < 1A
//   axial slotting:           W < 1A and L >= 1A
//   circumferential slotting: W >= 1A and L < 1A
// nullopt where L or W is 0 (not reported) or any size is not finite.
// The sizes are compared as the decimals they are reported in (each double
// as its shortest decimal that reads back to it), so that an anomaly lying
// exactly on a boundary is classed by the boundary as written:
//   L 42.9, W 42.9, t 14.3 -> general (3A = 42.9 exactly, although 3 times
//   the double nearest 14.3 lies above the double nearest 42.9)
//   L 20, W 10, t 8        -> axial grooving (L/W = 2)
//   L 10, W 20, t 8        -> circumferential grooving (L/W = 0.5)
//   L 9.99, W 9.99, t 10   -> pinhole;  L 150, W 0, t 8 -> nullopt
std::optional<ShapeClass> ClassifyShape(double length_mm, double width_mm,
                                        double wall_mm);

// The key written in JSON: "general", "pitting", "axial_grooving",
// "circumferential_grooving", "pinhole", "axial_slotting",
// "circumferential_slotting".
std::string_view ShapeClassKey(ShapeClass shape);

// The Polish name shown to the user (UTF-8): "ogólna", "wżerowa", "rowek
// osiowy", "rowek obwodowy", "nakłucie", "szczelina osiowa", "szczelina
// obwodowa".
std::string_view ShapeClassName(ShapeClass shape);

// A vendor's dimension class: its code or the class's English name, in any
// case, "_" and "-" taken as blanks, blanks around dropped; nullopt for
// anything else.
//   "PITT", "pitt", "Pitting" -> pitting; "AXGR", "Axial Grooving",
//   "axial_grooving" -> axial grooving; "CISL" -> circumferential slotting;
//   "GENERAL" -> general; "PIT", "" -> nullopt
std::optional<ShapeClass> ParseVendorShapeClass(std::string_view text);

}  // namespace tubalis

#endif  // TUBALIS_ASSESSMENT_SHAPE_CLASS_H_
