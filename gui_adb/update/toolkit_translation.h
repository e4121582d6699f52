#pragma once
// The window toolkit's own texts in Turkish (Evet, Hayır, Tamam on the standard buttons), from
// the translation Qt ships for itself.
#include <filesystem>

class QCoreApplication;

namespace ravelin::gui {

// The folder of the translation in an installed program folder.
inline constexpr const char* TOOLKIT_TRANSLATION_FOLDER = "translations";

// Looks in the program folder's translations folder, then in Qt's own, and installs the first
// Turkish translation found into `app` for as long as it lives. False when none is found: the
// toolkit then speaks English, and the program goes on.
bool install_turkish_toolkit_texts(QCoreApplication& app,
                                   const std::filesystem::path& program_folder);

}  // namespace ravelin::gui
