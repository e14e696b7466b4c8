// The user's decimal and thousands separators as single Windows-1250
// bytes: the first character of what the locale gives, "." and "," when it
// gives nothing or a character Windows-1250 does not have.
//   pl_PL -> ',' and '\xA0' (no-break space)    C -> '.' and ','
#ifndef TUBALIS_UI_LOCALE_SEPARATORS_H_
#define TUBALIS_UI_LOCALE_SEPARATORS_H_

#include <QLocale>

#include "common/number_forms.h"

namespace tubalis {

char LocaleDecimalChar(const QLocale& locale);
char LocaleThousandsChar(const QLocale& locale);

// LocaleSeparator: the second character of FormatGeneral(3.14) written with
// the locale's decimal character; ',' for pl_PL.
char LocaleSeparatorOf(const QLocale& locale);

Separators LocaleSeparators(const QLocale& locale);

}  // namespace tubalis

#endif  // TUBALIS_UI_LOCALE_SEPARATORS_H_
