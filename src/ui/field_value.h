// Numbers in the two entry fields (MAOP, SMYS): one decimal, written with
// the locale's decimal separator. Qt-free so the rules are tested alone.
#ifndef TUBALIS_UI_FIELD_VALUE_H_
#define TUBALIS_UI_FIELD_VALUE_H_

#include <string>

namespace tubalis {

// The value of a field's text (Windows-1250 bytes, as the handlers read it:
// a blank for every empty position) by the locale's number rules: blanks
// before and after the number, digits on either side of the separator,
// each side may be empty. With ',' as separator:
//   "360,0" -> 360    " 8,4" -> 8.4    "  , " -> 0    "36,"  -> 36
//   ",5"    -> 0.5    "36 ,0" / "3 6,0" / "1.5" / "" / "   " -> InputError
// The failure's text is "'36 ,0' is not a valid floating point value".
double ReadFieldValue(const std::string& cp1250_text, char separator);

// The text the MAOP field is given for a pressure: FormatGeneral of the
// value, completed by the separator and "0" when shorter than 3 characters.
//   8.4 -> "8,4"   8 -> "8,0"   0 -> "0,0"   12.5 -> "12,5"   10 -> "10,0"
std::string FormatPressureField(double pressure, char separator);

// Whether the MAOP field, two digits and one decimal, holds `pressure`
// exactly as FormatPressureField writes it: 8.4, 12, 99.9 do; 7.07 (a
// tally's 70.7 bar) and 100 do not, and are never rounded into it.
bool PressureFitsField(double pressure);

}  // namespace tubalis

#endif  // TUBALIS_UI_FIELD_VALUE_H_
