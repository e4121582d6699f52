#pragma once
// Building a Windows command line that CommandLineToArgvW (and the C runtime) splits back into
// exactly the given arguments. Plain text work, so it is compiled and tested on every platform.
#include <string>
#include <vector>

namespace ravelin::platform {

// One argument, quoted only when it needs it: blanks, tabs, line breaks or quotes inside, or
// empty. Backslashes are doubled only where they precede a quote or the closing quote.
std::string quote_windows_argument(const std::string& arg);

// The arguments quoted and joined by single blanks.
std::string windows_command_line(const std::vector<std::string>& args);

}  // namespace ravelin::platform
