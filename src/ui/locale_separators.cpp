#include "ui/locale_separators.h"

#include <optional>
#include <string>

#include "common/codepage.h"
#include "common/error.h"

namespace tubalis {
namespace {

std::optional<char> FirstCharAsCp1250(const QString& text) {
  if (text.isEmpty()) return std::nullopt;
  const QString first = text.left(text.front().isHighSurrogate() ? 2 : 1);
  try {
    const std::string bytes = Utf8ToCp1250(first.toStdString());
    if (bytes.size() == 1) return bytes[0];
  } catch (const Error&) {
    // Falls back below: such a character cannot stand in a Windows-1250
    // text.
  }
  // Narrow and other spaces used for grouping by some locales: the
  // no-break space is the one Windows-1250 holds.
  if (first.front().isSpace()) return '\xA0';
  return std::nullopt;
}

}  // namespace

char LocaleDecimalChar(const QLocale& locale) {
  std::optional<char> c = FirstCharAsCp1250(locale.decimalPoint());
  return c && *c != '\xA0' ? *c : '.';
}

char LocaleThousandsChar(const QLocale& locale) {
  return FirstCharAsCp1250(locale.groupSeparator()).value_or(',');
}

char LocaleSeparatorOf(const QLocale& locale) {
  return FormatGeneral(3.14, LocaleDecimalChar(locale))[1];
}

Separators LocaleSeparators(const QLocale& locale) {
  return Separators{LocaleSeparatorOf(locale), LocaleThousandsChar(locale)};
}

}  // namespace tubalis
