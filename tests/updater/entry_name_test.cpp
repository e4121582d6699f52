/*
 * Checks the two text functions that deal with stored archive names: sanitize_entry_name, which
 * turns a name into a relative path usable on Windows, and names_folder, which tells folder
 * entries from files. Both are called on plain strings and touch no file system. The name table is
 * grouped by rule, and several rows combine rules to pin down the order in which they apply.
 */
#include "updater/entry_name.h"

#include <gtest/gtest.h>

namespace ravelin_updater {
namespace {

struct NameCase {
  const char* stored;
  // The whole cleaned name with "/" between its parts; an empty text means that nothing usable is
  // left.
  const char* expected;
};

class SanitizeEntryName : public ::testing::TestWithParam<NameCase> {};

TEST_P(SanitizeEntryName, StaysRelativeAndUsable) {
  EXPECT_EQ(sanitize_entry_name(GetParam().stored), GetParam().expected)
      << "stored name: " << GetParam().stored;
}

// A ".." part is dropped and does not cancel the part before it, so "a/../../x.dll" gives
// "a/x.dll". A drive counts only where a root can stand: "C:x.dll" loses it, but in "/C:/x.dll"
// the colon is just a refused character and the part becomes "C_". Refused characters are replaced
// before device names are looked for, so "CON:" ends as "CON_" with no "_" in front. The device
// check looks at the text before the first dot and disregards blanks there, which is why "NUL
// .txt" is caught and "my.con" is not.
INSTANTIATE_TEST_SUITE_P(
    Names, SanitizeEntryName,
    ::testing::Values(
        // ordinary names pass unchanged
        NameCase{"Ravelin.exe", "Ravelin.exe"},
        NameCase{"images_adb/askerler/barbar.png", "images_adb/askerler/barbar.png"},
        NameCase{"kütüphane/şablon.png", "kütüphane/şablon.png"},
        // both slashes separate
        NameCase{"dir\\sub\\x.dll", "dir/sub/x.dll"}, NameCase{"a\\b/c", "a/b/c"},
        // drives, network prefixes and leading separators go
        NameCase{"C:\\dir\\x.dll", "dir/x.dll"}, NameCase{"c:/dir/x.dll", "dir/x.dll"},
        NameCase{"C:x.dll", "x.dll"}, NameCase{"\\\\server\\share\\x.dll", "x.dll"},
        NameCase{"//server/share/dir/x.dll", "dir/x.dll"}, NameCase{"\\\\server", ""},
        NameCase{"\\\\?\\C:\\x.dll", "x.dll"}, NameCase{"/abs/x.dll", "abs/x.dll"},
        NameCase{"///abs/x.dll", "abs/x.dll"}, NameCase{"\\x.dll", "x.dll"},
        // climbing out is impossible
        NameCase{"../x.dll", "x.dll"}, NameCase{"..\\..\\x.dll", "x.dll"},
        NameCase{"a/../../x.dll", "a/x.dll"}, NameCase{"./a/./x.dll", "a/x.dll"},
        NameCase{"a//x.dll", "a/x.dll"}, NameCase{"a/.../x.dll", "a/x.dll"},
        // characters Windows refuses become "_"
        NameCase{"q?.txt", "q_.txt"}, NameCase{"a<b>c:d\"e|f?g*h", "a_b_c_d_e_f_g_h"},
        NameCase{"tab\there", "tab_here"}, NameCase{"/C:/x.dll", "C_/x.dll"},
        // trailing dots and blanks of every part go; leading ones stay
        NameCase{"dir. /x.dll. ", "dir/x.dll"}, NameCase{" lead/.hidden", " lead/.hidden"},
        NameCase{"a/.. /x", "a/x"}, NameCase{"a/?.", "a/_"},
        // names Windows opens as devices get a "_" in front, in any part and any case
        NameCase{"CON", "_CON"}, NameCase{"PRN", "_PRN"}, NameCase{"AUX", "_AUX"},
        NameCase{"NUL", "_NUL"}, NameCase{"bin/NUL.txt", "bin/_NUL.txt"}, NameCase{"COM0", "_COM0"},
        NameCase{"COM1.dll", "_COM1.dll"}, NameCase{"com9", "_com9"}, NameCase{"LPT0", "_LPT0"},
        NameCase{"LPT9", "_LPT9"}, NameCase{"lpt5.log", "_lpt5.log"}, NameCase{"CONIN$", "_CONIN$"},
        NameCase{"x/CONOUT$", "x/_CONOUT$"}, NameCase{"conout$.txt", "_conout$.txt"},
        NameCase{"COM¹", "_COM¹"}, NameCase{"COM²", "_COM²"}, NameCase{"com³.dll", "_com³.dll"},
        NameCase{"LPT¹", "_LPT¹"}, NameCase{"LPT²", "_LPT²"}, NameCase{"x\\LPT³", "x/_LPT³"},
        NameCase{"aux.tar.gz", "_aux.tar.gz"}, NameCase{"Prn/readme", "_Prn/readme"},
        NameCase{"a/CoN/b/nul", "a/_CoN/b/_nul"}, NameCase{"NUL .txt", "_NUL .txt"},
        NameCase{"CON.", "_CON"}, NameCase{"CON ", "_CON"}, NameCase{"CON:", "CON_"},
        // ... and names that only look like them stay
        NameCase{"CONSOLE", "CONSOLE"}, NameCase{"COM10", "COM10"}, NameCase{"LPT", "LPT"},
        NameCase{"COM", "COM"}, NameCase{"NULL.txt", "NULL.txt"}, NameCase{"xCON", "xCON"},
        NameCase{"_CON", "_CON"}, NameCase{"COM⁴", "COM⁴"}, NameCase{"my.con", "my.con"},
        // nothing left
        NameCase{"", ""}, NameCase{"..", ""}, NameCase{"/", ""}, NameCase{"C:", ""},
        NameCase{"C:\\", ""}, NameCase{"./../.", ""}, NameCase{" . ", ""}));

// The question has to be put to the stored name: "/" names a folder, yet sanitize_entry_name
// leaves nothing of it to ask about. The empty name has no last character and counts as no folder.
TEST(NamesFolder, TrailingSeparatorOfEitherKindMakesAFolder) {
  EXPECT_TRUE(names_folder("dir/"));
  EXPECT_TRUE(names_folder("dir\\"));
  EXPECT_TRUE(names_folder("/"));
  EXPECT_FALSE(names_folder("dir"));
  EXPECT_FALSE(names_folder("dir/x"));
  EXPECT_FALSE(names_folder(""));
}

}  // namespace
}  // namespace ravelin_updater
