// The number forms worked out digit by digit on the text of the exact
// decimal expansion (std::to_chars with 18 significant digits). Plainly
// right, but slow: about 190 ns a number. The forms of number_forms.h give
// the same bytes several times faster for the values the listings, the grid
// and the charts show, and hand every other value (beyond 10^18, below
// 2^-33, infinity, not-a-number) to these. The tests hold the fast forms to
// these on millions of values.
#ifndef TUBALIS_COMMON_NUMBER_FORMS_REFERENCE_H_
#define TUBALIS_COMMON_NUMBER_FORMS_REFERENCE_H_

#include <string>

#include "common/number_forms.h"

namespace tubalis::number_forms_internal {

// Same contracts and results as FormatGeneral, FormatFixed, FormatNumber and
// WriteFixed.
std::string ReferenceFormatGeneral(long double x, GeneralOptions options);
std::string ReferenceFormatFixed(long double x, FixedOptions options);
std::string ReferenceFormatNumber(long double x, NumberOptions options);
std::string ReferenceWriteFixed(long double x, int width, int decimals);

}  // namespace tubalis::number_forms_internal

#endif  // TUBALIS_COMMON_NUMBER_FORMS_REFERENCE_H_
