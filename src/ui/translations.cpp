/*
 * Loads Qt's own base translation for a locale and installs it into the application, returning
 * whether both steps succeeded.
 */
#include "ui/translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace tubalis {

bool InstallQtTranslations(QCoreApplication& application,
                           const QLocale& locale) {
  auto* translator = new QTranslator(&application);
  // The file is looked up as qtbase, "_", then the locale's language names, in Qt's translations
  // folder.
  if (!translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    // Deleted at once so a failed load leaves no empty translator parented to the application.
    delete translator;
    return false;
  }
  return QCoreApplication::installTranslator(translator);
}

}  // namespace tubalis
