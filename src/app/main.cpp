// The window program: no arguments, nothing read at start, nothing saved
// at the end.
#include <QApplication>
#include <QFont>
#include <QIcon>

#include "ui/form1.h"
#include "ui/translations.h"

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  // Arial and MS Sans Serif are Windows fonts; Liberation Sans has Arial's
  // metrics, which the layout and the charts are measured in.
  QFont::insertSubstitution(QStringLiteral("Arial"),
                            QStringLiteral("Liberation Sans"));
  QFont::insertSubstitution(QStringLiteral("MS Sans Serif"),
                            QStringLiteral("Liberation Sans"));
  // Qt's own dialogs and buttons speak the user's language, as the window
  // does.
  tubalis::InstallQtTranslations(application);
  tubalis::TForm1 Form1;
  application.setWindowIcon(Form1.windowIcon());
  Form1.show();
  return application.exec();
}
