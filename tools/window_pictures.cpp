// Pictures of the window's result pages for the README: the bundled
// example opened and computed, compared with its run of 2022, and each of
// the pages "metody", "plan napraw" and "porównanie" saved as it looks.
//
//   tubalis-window-pictures EXAMPLES_DIR OUTPUT_DIR
//
// Run by tools/window-pictures.sh under Xvfb, on a real X display, with the
// window's own fonts and translations.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <cstdio>
#include <optional>
#include <utility>

#include "ui/comparison_page.h"
#include "ui/dialogs.h"
#include "ui/form1.h"
#include "ui/methods_page.h"
#include "ui/plan_page.h"
#include "ui/translations.h"

namespace {

// The file dialogs answered with the example's files; every other dialog
// as the window has it.
class ExampleDialogs : public tubalis::TDialogs {
 public:
  ExampleDialogs(QString data, QString previous)
      : data_(std::move(data)), previous_(std::move(previous)) {}
  std::optional<QString> ChooseDataFile(QWidget*) override { return data_; }
  std::optional<QString> ChoosePreviousRun(QWidget*) override {
    return previous_;
  }
  void ShowError(QWidget*, const QString& caption,
                 const QString& text) override {
    std::fprintf(stderr, "%s: %s\n", caption.toUtf8().constData(),
                 text.toUtf8().constData());
    failed = true;
  }

  bool failed = false;

 private:
  QString data_;
  QString previous_;
};

bool Save(tubalis::TForm1& form, QWidget* page, const QString& path) {
  form.PageControl1->setCurrentWidget(page);
  // Let the page lay out and paint before it is taken.
  QTest::qWait(300);
  if (!form.grab().save(path)) {
    std::fprintf(stderr, "nie zapisano %s\n", path.toUtf8().constData());
    return false;
  }
  std::printf("%s\n", path.toUtf8().constData());
  return true;
}

}  // namespace

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  if (argc != 3) {
    std::fprintf(stderr,
                 "użycie: tubalis-window-pictures KATALOG_PRZYKŁADÓW "
                 "KATALOG_OBRAZÓW\n");
    return 2;
  }
  QFont::insertSubstitution(QStringLiteral("Arial"),
                            QStringLiteral("Liberation Sans"));
  QFont::insertSubstitution(QStringLiteral("MS Sans Serif"),
                            QStringLiteral("Liberation Sans"));
  tubalis::InstallQtTranslations(application);

  const QDir examples(QString::fromLocal8Bit(argv[1]));
  const QDir output(QString::fromLocal8Bit(argv[2]));
  // The example is computed in a folder of its own: its result files never
  // land among the examples.
  QTemporaryDir work;
  const QString data = work.filePath(QStringLiteral("rura.txt"));
  if (!work.isValid() ||
      !QFile::copy(examples.filePath(QStringLiteral("rura.txt")), data)) {
    std::fprintf(stderr, "brak przykładu rura.txt\n");
    return 1;
  }
  ExampleDialogs dialogs(data,
                         examples.filePath(QStringLiteral("rura-2022.txt")));
  tubalis::TForm1 form(&dialogs);
  form.show();
  if (!QTest::qWaitForWindowExposed(&form)) return 1;
  form.SpeedButton1->click();
  form.Button1->click();
  form.RunsComparison->findChild<QLineEdit*>(QStringLiteral("ComparisonYears"))
      ->setText(QStringLiteral("4"));
  form.RunsComparison->ChoosePreviousRun();
  if (dialogs.failed) return 1;
  const bool saved =
      Save(form, form.MethodsPage, output.filePath(QStringLiteral("okno-metody.png"))) &&
      Save(form, form.RepairPlan,
           output.filePath(QStringLiteral("okno-plan-napraw.png"))) &&
      Save(form, form.RunsComparison,
           output.filePath(QStringLiteral("okno-porownanie.png")));
  return saved ? 0 : 1;
}
