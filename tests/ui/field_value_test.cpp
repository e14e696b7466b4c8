// The rules behind the two fields and the default error report, without a
// window: reading a field's text, the MAOP field's text for a pressure, the
// full stop of the report, the locale's separators.
#include "ui/field_value.h"

#include <QLocale>
#include <QtTest>

#include "common/error.h"
#include "ui/error_report.h"
#include "ui/locale_separators.h"

using namespace tubalis;

// A QtTest suite whose checks need no window. Each slot ending in _data fills a table, and the
// slot of the same name without the suffix runs once per row, taking that row's columns with
// QFETCH.
class FieldValueTest : public QObject {
  Q_OBJECT

 private slots:
  // Each row pairs a field's text with the value that must be read from it. Blanks standing in for
  // digits read as zero, so "  , " gives 0.0 and ",5" gives 0.5, and a text without the separator,
  // such as "12", is still read.
  void ReadsTheLocaleNumberForm_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<char>("separator");
    QTest::addColumn<double>("value");
    const struct {
      const char* text;
      double value;
    } rows[] = {
        {"360,0", 360.0}, {" 8,4", 8.4},   {"  , ", 0.0},
        {"   , ", 0.0},   {"36,", 36.0},   {",5", 0.5},
        {"99,9", 99.9},   {"  0,1 ", 0.1}, {"12", 12.0},
    };
    for (const auto& row : rows) {
      QTest::addRow("'%s'", row.text)
          << QString::fromLatin1(row.text) << ',' << row.value;
    }
    // The same text with a point is read when '.' is passed, so the separator comes from the
    // caller rather than being fixed in the reader.
    QTest::addRow("' 8.4' with a point")
        << QStringLiteral(" 8.4") << '.' << 8.4;
  }

  void ReadsTheLocaleNumberForm() {
    QFETCH(QString, text);
    QFETCH(char, separator);
    QFETCH(double, value);
    // Exactly: QCOMPARE would let doubles differ in their last digits.
    const double read = ReadFieldValue(text.toStdString(), separator);
    // On a mismatch the value actually read is printed with 17 significant digits, so even a
    // difference in the last bit shows in the failure.
    QVERIFY2(read == value, qPrintable(QString::number(read, 'g', 17)));
  }

  // These texts must all be refused: a blank between digits, a point where a comma is expected, an
  // empty or all-blank text, a second separator, a sign, trailing letters and an exponent. An
  // all-blank text is refused, while "  , " with its separator reads as zero.
  void RefusesAnythingElseNamingTheText_data() {
    QTest::addColumn<QString>("text");
    for (const char* text :
         {"36 ,0", "3 6,0", "1.5", "", "   ", "1,2,3", "-5,0", "5,0x", "1e3"}) {
      QTest::addRow("'%s'", text) << QString::fromLatin1(text);
    }
  }

  // QFAIL is reached only when nothing is thrown. An exception of any other type is not caught
  // here, so it also fails the slot.
  void RefusesAnythingElseNamingTheText() {
    QFETCH(QString, text);
    try {
      ReadFieldValue(text.toStdString(), ',');
      QFAIL("no InputError");
    } catch (const InputError& e) {
      QCOMPARE(
          QString::fromUtf8(e.what()),
          QStringLiteral("'%1' is not a valid floating point value").arg(text));
    }
  }

  // The text has one decimal and no leading blank, so 8.4 gives "8,4" and not " 8,4". The value
  // 100.0 gives "100", with no decimal.
  void PressureFieldTextHasOneDecimal_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<char>("separator");
    QTest::addColumn<QString>("text");
    const std::pair<double, const char*> rows[] = {
        {8.4, "8,4"},   {8.0, "8,0"},   {0.0, "0,0"},  {10.0, "10,0"},
        {12.5, "12,5"}, {99.9, "99,9"}, {100.0, "100"}};
    for (const auto& [value, text] : rows) {
      QTest::addRow("%s", text) << value << ',' << QString::fromLatin1(text);
    }
    QTest::addRow("8.0 with a point") << 8.0 << '.' << QStringLiteral("8.0");
  }

  void PressureFieldTextHasOneDecimal() {
    QFETCH(double, value);
    QFETCH(char, separator);
    QFETCH(QString, text);
    QCOMPARE(QString::fromStdString(FormatPressureField(value, separator)),
             text);
  }

  // Two digits and one decimal: what the field cannot hold it is never
  // given (a tally's 70.7 bar is 7.07 MPa).
  void PressureFitsTheFieldOnlyAsWritten_data() {
    // A value fits only when two integer digits and one decimal write it exactly. So 7.07 and
    // 6.895 are refused for needing more decimals, 100.0 for needing a third digit, and 99.95 and
    // 0.05 are refused as well.
    QTest::addColumn<double>("value");
    QTest::addColumn<bool>("fits");
    const std::pair<double, bool> rows[] = {
        {8.4, true},   {8.0, true},   {0.0, true},   {99.9, true},
        {12.0, true},  {7.07, false}, {6.895, false}, {100.0, false},
        {99.95, false}, {0.05, false}};
    for (const auto& [value, fits] : rows) {
      // The "%g" form gives every row a distinct name, for example "7.07" and "100".
      QTest::addRow("%g", value) << value << fits;
    }
  }

  void PressureFitsTheFieldOnlyAsWritten() {
    QFETCH(double, value);
    QFETCH(bool, fits);
    QCOMPARE(PressureFitsField(value), fits);
  }

  // Each row holds a name, a message and the report expected from it. A full stop is added only
  // when the last character's code is above that of '.'. A letter, a closing quote and '/' get
  // one, while ')' and '-' do not, an existing full stop stays and an empty message stays empty.
  void ReportEndsInAFullStopAboveTheFullStopsCode_data() {
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("report");
    const char* const rows[][3] = {
        {"LetterGetsAFullStop", "Cannot create file x.wyn",
         "Cannot create file x.wyn."},
        {"FullStopStays", "Zapis nieudany.", "Zapis nieudany."},
        // ')' < '.'
        {"ParenthesisBelowTheFullStop",
         "b\xC5\x82\xC4\x85"
         "d (kod 5)",
         "b\xC5\x82\xC4\x85"
         "d (kod 5)"},
        {"ClosingQuoteGetsAFullStop", "plik „x”", "plik „x”."},
        // '-' is below '.'
        {"HyphenBelowTheFullStop", "koniec -", "koniec -"},
        {"SlashGetsAFullStop", "koniec /", "koniec /."},
        {"Empty", "", ""},
    };
    for (const auto& row : rows) {
      // The messages are decoded as UTF-8 because they hold non-ASCII letters.
      QTest::newRow(row[0])
          << QString::fromUtf8(row[1]) << QString::fromUtf8(row[2]);
    }
  }

  void ReportEndsInAFullStopAboveTheFullStopsCode() {
    QFETCH(QString, message);
    QFETCH(QString, report);
    QCOMPARE(WithFullStop(message), report);
  }

  // Both the decimal separator and the thousands character come back as a single char for each
  // locale, and they differ between the Polish, C and German locales.
  void SeparatorsComeFromTheLocale() {
    const QLocale polish(QLocale::Polish, QLocale::Poland);
    QCOMPARE(LocaleSeparatorOf(polish), ',');
    QCOMPARE(LocaleThousandsChar(polish), '\xA0');
    const QLocale c_locale = QLocale::c();
    QCOMPARE(LocaleSeparatorOf(c_locale), '.');
    QCOMPARE(LocaleThousandsChar(c_locale), ',');
    const QLocale german(QLocale::German, QLocale::Germany);
    QCOMPARE(LocaleSeparatorOf(german), ',');
    QCOMPARE(LocaleThousandsChar(german), '.');
    // Arabic digits' separators are not in Windows-1250.
    const QLocale arabic(QLocale::Arabic, QLocale::Egypt);
    QCOMPARE(LocaleSeparatorOf(arabic), '.');
  }
};

// This main creates no application object, which is enough because no slot here builds a widget.
QTEST_APPLESS_MAIN(FieldValueTest)
#include "field_value_test.moc"
