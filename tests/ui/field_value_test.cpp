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

class FieldValueTest : public QObject {
  Q_OBJECT

 private slots:
  void ReadsTheLocaleNumberForm() {
    struct Case {
      const char* text;
      double value;
    };
    const Case cases[] = {
        {"360,0", 360.0}, {" 8,4", 8.4},   {"  , ", 0.0},
        {"   , ", 0.0},   {"36,", 36.0},   {",5", 0.5},
        {"99,9", 99.9},   {"  0,1 ", 0.1}, {"12", 12.0},
    };
    for (const Case& c : cases) {
      QVERIFY2(ReadFieldValue(c.text, ',') == c.value, c.text);
    }
    QCOMPARE(ReadFieldValue(" 8.4", '.'), 8.4);
  }

  void RefusesAnythingElseNamingTheText() {
    const char* const cases[] = {"36 ,0", "3 6,0", "1.5",  "",   "   ",
                                 "1,2,3", "-5,0",  "5,0x", "1e3"};
    for (const char* text : cases) {
      try {
        ReadFieldValue(text, ',');
        QFAIL(text);
      } catch (const InputError& e) {
        QCOMPARE(QString::fromUtf8(e.what()),
                 QStringLiteral("'%1' is not a valid floating point value")
                     .arg(QString::fromLatin1(text)));
      }
    }
  }

  void PressureFieldTextHasOneDecimal() {
    const std::pair<double, const char*> cases[] = {
        {8.4, "8,4"},   {8.0, "8,0"},   {0.0, "0,0"},  {10.0, "10,0"},
        {12.5, "12,5"}, {99.9, "99,9"}, {100.0, "100"}};
    for (const auto& [value, text] : cases) {
      QCOMPARE(QString::fromStdString(FormatPressureField(value, ',')),
               QString::fromLatin1(text));
    }
    QCOMPARE(QString::fromStdString(FormatPressureField(8.0, '.')),
             QStringLiteral("8.0"));
  }

  void ReportEndsInAFullStopAboveTheFullStopsCode() {
    const char* const cases[][2] = {
        {"Cannot create file x.wyn", "Cannot create file x.wyn."},
        {"Zapis nieudany.", "Zapis nieudany."},
        {"b\xC5\x82\xC4\x85"
         "d (kod 5)",
         "b\xC5\x82\xC4\x85"
         "d (kod 5)"},  // ')' < '.'
        {"plik „x”", "plik „x”."},
        {"koniec -", "koniec -"},  // '-' is below '.'
        {"koniec /", "koniec /."},
        {"", ""},
    };
    for (const auto& c : cases) {
      QCOMPARE(WithFullStop(QString::fromUtf8(c[0])), QString::fromUtf8(c[1]));
    }
  }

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

QTEST_APPLESS_MAIN(FieldValueTest)
#include "field_value_test.moc"
