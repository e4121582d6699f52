#pragma once
// Turning a name stored in an archive into a path that stays inside the extraction folder,
// whatever the archive's maker put there.
#include <string>
#include <string_view>

namespace ravelin_updater {

// The stored name as a relative path with "/" between its parts: "/" and "\" both separate,
// a drive ("C:") or network prefix ("\\server\share") and leading separators go, empty, "."
// and ".." parts go, characters Windows refuses in file names become "_", and dots and
// blanks at the end of a part go. A part that Windows would open as a device gets a "_" in
// front: CON, PRN, AUX, NUL, COM0 to COM9, LPT0 to LPT9, CONIN$, CONOUT$ and COM¹, COM²,
// COM³, LPT¹, LPT², LPT³, in any case, alone or before a dot ("NUL.txt", "com1.tar.gz"), blanks
// around the name ignored ("NUL .txt"); "CONSOLE" or "COM10" are ordinary names. Empty when
// nothing is left.
std::string sanitize_entry_name(std::string_view stored_name);

// An entry whose stored name ends with a separator is a folder.
bool names_folder(std::string_view stored_name);

}  // namespace ravelin_updater
