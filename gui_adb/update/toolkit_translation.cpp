/*
 * Tries both file names in one folder before moving to the next, so a translation shipped with the
 * program wins over Qt's own.
 */
#include "gui_adb/update/toolkit_translation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QString>
#include <QStringList>
#include <QTranslator>

namespace ravelin::gui {

bool install_turkish_toolkit_texts(QCoreApplication& app,
                                   const std::filesystem::path& program_folder) {
  const QStringList folders = {
      QString::fromStdU16String((program_folder / TOOLKIT_TRANSLATION_FOLDER).u16string()),
      QLibraryInfo::path(QLibraryInfo::TranslationsPath)};
  // qtbase_tr as Debian and Qt ship it; qt_tr as windeployqt merges it.
  const QStringList names = {QStringLiteral("qtbase_tr"), QStringLiteral("qt_tr")};
  for (const QString& folder : folders) {
    for (const QString& name : names) {
      // Made a child of the application because Qt does not take ownership of an installed
      // translator, which must outlive this call.
      auto* translator = new QTranslator(&app);
      if (translator->load(name, folder) && QCoreApplication::installTranslator(translator))
        return true;
      // Failed candidates would otherwise stay until the application ends.
      delete translator;
    }
  }
  return false;
}

}  // namespace ravelin::gui
