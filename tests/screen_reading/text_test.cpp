/*
 * Checks the text helpers with tables of input and expected output: upper-casing that ignores the
 * locale, numbers printed with commas, digits gathered from OCR text into a number, and paths
 * turned to UTF-8 and back. The functions are called directly, with no image or OCR. One test
 * changes process-wide locales and restores them before it checks its result.
 */
#include "bot_engine_adb/screen/text.h"

#include <clocale>
#include <cstdint>
#include <limits>
#include <string>

#include <gtest/gtest.h>
#include <unicode/locid.h>

namespace ravelin {
namespace {

TEST(UnicodeUpper, UsesTheDefaultMappingNotTheTurkishOne) {
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {"barbar_kral", "BARBAR_KRAL"},
      {"kırmızı", "KIRMIZI"},  // dotless ı -> I
      {"birim", "BIRIM"},      // dotted i -> I, not İ
      {"şölen çağ", "ŞÖLEN ÇAĞ"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(to_upper_unicode(c.in), c.out) << c.in;
}

TEST(UnicodeUpper, IgnoresTheProcessAndIcuDefaultLocales) {
  // The GUI sets the user's locale; under Turkish rules 'i' becomes 'İ'.
  const icu::Locale saved_icu = icu::Locale::getDefault();
  UErrorCode status = U_ZERO_ERROR;
  icu::Locale::setDefault(icu::Locale("tr", "TR"), status);
  ASSERT_TRUE(U_SUCCESS(status));
  // The call with null only queries. The returned text may be overwritten by the next setlocale,
  // so it is copied into a string first.
  const std::string saved_c = std::setlocale(LC_ALL, nullptr);
  // If the system lacks this locale the call changes nothing, and only the ICU default is then
  // Turkish.
  std::setlocale(LC_ALL, "tr_TR.UTF-8");  // when installed

  // Taken under the Turkish settings but compared after they are restored, so a mismatch cannot
  // leave them set for later tests.
  const std::string upper = to_upper_unicode("farkli birim");

  std::setlocale(LC_ALL, saved_c.c_str());
  icu::Locale::setDefault(saved_icu, status);
  EXPECT_EQ(upper, "FARKLI BIRIM");
}

TEST(Thousands, GroupsOfThreeWithCommas) {
  struct Case {
    std::int64_t value;
    std::string text;
  };
  // The smallest value has no positive counterpart in 64 bits, so simply negating it before
  // grouping would overflow.
  const Case cases[] = {{0, "0"},
                        {999, "999"},
                        {1000, "1,000"},
                        {8500, "8,500"},
                        {1234567, "1,234,567"},
                        {-1234, "-1,234"},
                        {std::numeric_limits<std::int64_t>::max(), "9,223,372,036,854,775,807"},
                        {std::numeric_limits<std::int64_t>::min(), "-9,223,372,036,854,775,808"}};
  for (const auto& c : cases) EXPECT_EQ(with_thousands(c.value), c.text) << c.value;
}

TEST(DigitsValue, KeepsOnlyAsciiDigits) {
  struct Case {
    std::string text;
    std::int64_t value;
  };
  // Digits are joined across whatever lies between them, even a line break: "12\n500\n" gives
  // 12500. A text without digits gives 0, the same as a read zero. Leading zeros do not count
  // towards the size, so 25 characters can still give 42.
  const Case cases[] = {
      {"4 515 407", 4515407},
      {"12,500", 12500},
      {"x13", 13},
      {"12\n500\n", 12500},
      {"no digits", 0},
      {"", 0},
      {"007", 7},
      {"٣٤", 0},  // Arabic-Indic digits are not ASCII digits
      {"9223372036854775807", std::numeric_limits<std::int64_t>::max()},
      {"0000000000000000000000042", 42},  // long, but the value fits
  };
  for (const auto& c : cases) EXPECT_EQ(digits_value(c.text), c.value) << c.text;
}

TEST(DigitsValue, ARunTooLongForSixtyFourBitsIsUnreadableNotWrapped) {
  // One above the largest 64-bit value, the first that no longer fits.
  EXPECT_EQ(digits_value("9223372036854775808"), 0);
  EXPECT_EQ(digits_value("123456789012345678901234567890"), 0);
}

TEST(Utf8Paths, SurviveARoundTrip) {
  const std::string name = "images_adb/kahramanlar/büyük_koruyucu.png";
  EXPECT_EQ(path_to_utf8(path_from_utf8(name)), name);
}

}  // namespace
}  // namespace ravelin
