// Qt's own texts in Polish: the file and input dialogs, the standard
// buttons of message boxes and button boxes.
#ifndef TUBALIS_UI_TRANSLATIONS_H_
#define TUBALIS_UI_TRANSLATIONS_H_

#include <QLocale>

class QCoreApplication;

namespace tubalis {

// Installs Qt's translation of its base texts ("qtbase_pl.qm" for Polish)
// from Qt's translations folder (QLibraryInfo::TranslationsPath, filled by
// the package qt6-translations-l10n) into `application`, for `locale`.
// False when the folder has none for the locale: Qt's texts then stay
// English and nothing else changes.
bool InstallQtTranslations(QCoreApplication& application,
                           const QLocale& locale = QLocale());

}  // namespace tubalis

#endif  // TUBALIS_UI_TRANSLATIONS_H_
