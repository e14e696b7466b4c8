// tubalis-batch [--smys MPA] [--maop MPA] FILE...
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QLocale>
#include <iostream>

#include "batch/batch.h"

namespace {

// The chart texts use the user's decimal separator exactly as the window
// does; the separator is ASCII in every locale that has one of its own.
char LocaleDecimal() {
  const QString point = QLocale::system().decimalPoint();
  if (point.isEmpty() || point.at(0).unicode() > 0x7F) return '.';
  return static_cast<char>(point.at(0).unicode());
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName("tubalis-batch");
  QCoreApplication::setApplicationVersion(TUBALIS_VERSION);

  QCommandLineParser parser;
  parser.setApplicationDescription(QString::fromUtf8(
      "Ocenia ubytki korozyjne z plików danych inspekcji metodą ASME B31G i "
      "zapisuje obok każdego pliku wyniki: *.wyn, *.tab, *1.wmf i *2.wmf."));
  parser.addHelpOption();
  parser.addVersionOption();
  const QCommandLineOption smys_option(
      "smys", QString::fromUtf8("granica plastyczności SMYS w MPa (domyślnie 360)"),
      "MPA", "360");
  const QCommandLineOption maop_option(
      "maop",
      QString::fromUtf8("ciśnienie operacyjne MAOP w MPa (domyślnie ciśnienie "
                        "projektowe; wyższe zostaje obniżone do projektowego)"),
      "MPA");
  parser.addOption(smys_option);
  parser.addOption(maop_option);
  parser.addPositionalArgument("PLIK", QString::fromUtf8("plik danych inspekcji (*.txt)"),
                               "PLIK...");
  parser.process(app);

  tubalis::BatchOptions options;
  options.decimal = LocaleDecimal();
  const auto smys = tubalis::ParseMpa(parser.value(smys_option).toStdString());
  if (!smys) {
    std::cerr << "tubalis-batch: niepoprawna wartość --smys: '"
              << parser.value(smys_option).toStdString() << "'\n";
    return 2;
  }
  options.smys = *smys;
  if (parser.isSet(maop_option)) {
    options.maop = tubalis::ParseMpa(parser.value(maop_option).toStdString());
    if (!options.maop) {
      std::cerr << "tubalis-batch: niepoprawna wartość --maop: '"
                << parser.value(maop_option).toStdString() << "'\n";
      return 2;
    }
  }
  for (const QString& file : parser.positionalArguments()) {
    options.files.push_back(QFile::encodeName(file).toStdString());
  }
  if (options.files.empty()) {
    std::cerr << "tubalis-batch: nie podano pliku danych (zob. --help)\n";
    return 2;
  }
  return tubalis::RunBatch(options, std::cout, std::cerr);
}
