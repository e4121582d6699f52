// The loot reader over a fixed sample of the bench's corpus: in every face (the held-out one
// too), previews that today's reader got wrong (chosen by engine_read_accuracy --hardest), each
// read exactly; and previews in faces outside the corpus that once misled it.
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "bot_engine_adb/screen/number_reading.h"
#include "bot_engine_adb/screen/ocr.h"
#include "tests/support/loot_corpus.h"
#include "tests/support/loot_faces.h"

namespace ravelin {

void PrintTo(const Loot& loot, std::ostream* out);

namespace {

TEST(LootAccuracy, HardPreviewsOfEveryFaceAreReadExactly) {
  const int sample[] = {832, 1552, 0,   8,   1145, 1305, 1321, 1425, 98, 250, 290,
                        346, 35,   307, 611, 715,  12,   20,   28,   36, 5,   13,
                        21,  29,   86,  134, 166,  262,  15,   39,   47, 63};
  TesseractOcr ocr;
  std::vector<int> faces_seen(testing::loot_faces().size(), 0);
  for (int index : sample) {
    const testing::LootPreview preview = testing::loot_preview(index);
    ++faces_seen[preview.face];
    EXPECT_EQ(read_resources(preview.frame, default_loot_regions(), ocr), preview.truth)
        << "#" << index << " in " << testing::loot_faces()[preview.face].name << ": '"
        << preview.gold_text << "' '" << preview.elixir_text << "' '" << preview.dark_text << "'";
  }
  for (std::size_t face = 0; face < faces_seen.size(); ++face) {
    EXPECT_GE(faces_seen[face], 3) << testing::loot_faces()[face].name;
  }
}

TEST(LootAccuracy, FacesOutsideTheCorpusAreReadExactlyWhereTheirShapesMisledTheReader) {
  // Previews drawn in faces the reader was not built on, each of a kind that once came out as a
  // wrong number or none: a wide face's 4s touching (counted by their own pitch, or cut again
  // at the crop's count), a condensed face's digits touching while narrower than high, a comma
  // grown into a pale streak over the line, pale ground starting under the line's middle. A
  // figure that stays beyond the reader (a 1 joined to something pale above the line, which
  // the classifier and the OCR alone take for a 4) must then be unreadable, never a wrong
  // number.
  struct Case {
    const char* font;
    std::uint32_t seed;
    int index;
    bool exact = true;
  };
  const Case cases[] = {
      {"opentype/mplus/Mplus1-ExtraBold.otf", 2024, 74},
      {"opentype/mplus/Mplus1-ExtraBold.otf", 2024, 286},
      {"opentype/mplus/Mplus1-ExtraBold.otf", 11, 377},
      {"opentype/mplus/Mplus1-ExtraBold.otf", 11, 407},
      {"opentype/bebas-neue/BebasNeue-Bold.otf", 11, 525},
      {"opentype/bebas-neue/BebasNeue-Bold.otf", 11, 31},
      {"opentype/bebas-neue/BebasNeue-Bold.otf", 11, 441},
      {"truetype/play/Play-Bold.ttf", 2024, 53},
      {"truetype/hack/Hack-Bold.ttf", 7, 264},
      {"truetype/hack/Hack-Bold.ttf", 7, 52},
      {"truetype/play/Play-Bold.ttf", 11, 199, false},
      // A thin face's 8 broken open by the white mask; a heavy face's lone 8, its counters
      // small; a comma grown into a streak short of the line; a condensed "84" touching.
      {"opentype/jura/Jura-Bold.otf", 11, 147},
      {"opentype/league-spartan/LeagueSpartan-Black.otf", 2024, 67},
      {"truetype/open-sans/OpenSans-CondBold.ttf", 11, 221},
      {"opentype/bebas-neue/BebasNeue-Bold.otf", 7, 15},
      // A heavy face's flagged 1, which the classifier takes for a 4.
      {"opentype/league-spartan/LeagueSpartan-Black.otf", 7, 26},
      {"opentype/league-spartan/LeagueSpartan-Black.otf", 11, 118},
      // A 6 whose counter a valley broke open, read as a 5 by the classifier; a 1 touching a 0,
      // which a cut at the even division split with the 0's edge (a 4 then).
      {"opentype/jura/Jura-Bold.otf", 11, 27},
      {"opentype/jura/Jura-Bold.otf", 99, 261},
      // A thin face's lone 8 whose hairlines the white mask lost, no counter left: a 5 to the
      // classifier, an 8 to the OCR, and an 8 in the grey mask.
      {"opentype/jura/Jura-Bold.otf", 5, 191},
      {"opentype/league-spartan/LeagueSpartan-Black.otf", 2024, 152},
      {"opentype/league-spartan/LeagueSpartan-Black.otf", 7, 67},
      {"opentype/league-spartan/LeagueSpartan-Black.otf", 11, 24},
      // A thin 1 beside two 4s cut apart, which the crop's reading drops.
      {"truetype/beteckna/BetecknaGS-Bold.ttf", 11, 30},
      {"truetype/beteckna/BetecknaGS-Bold.ttf", 2024, 133},
      // A 7 whose bar the white mask lost: a stroke the figure's readings take for a 1.
      {"truetype/reggae/ReggaeOne-Regular.ttf", 11, 173},
      {"truetype/reggae/ReggaeOne-Regular.ttf", 7, 9},
      {"truetype/reggae/ReggaeOne-Regular.ttf", 11, 47, false},
      // A slashed 0: its counter parted in two that lie side by side, as an 8's never do.
      {"fonts-go/Go-Bold.ttf", 2024, 2},
      {"fonts-go/Go-Bold.ttf", 2024, 4},
      // A 3 with a flat top, which the classifier and the OCR take for a 5.
      {"truetype/komatuna/komatuna-p.ttf", 2024, 31},
      {"truetype/komatuna/komatuna-p.ttf", 2024, 26},
      // Two pairs of digits touching in one figure ("32121"), each pair as wide as two digits
      // but hiding the other from the width measure.
      {"opentype/dosis/Dosis-ExtraBold.otf", 2024, 22},
      {"opentype/dosis/Dosis-ExtraBold.otf", 7, 232},
      // A 7 whose foot touches the 1 after it: the pair alone reads as 7, each half alone as
      // its digit. A 5 touching a 4, which the figure's readings take for a 9.
      {"opentype/dosis/Dosis-ExtraBold.otf", 2024, 40},
      {"opentype/dosis/Dosis-ExtraBold.otf", 11, 9},
      {"opentype/dosis/Dosis-ExtraBold.otf", 5, 31},
      {"opentype/dosis/Dosis-ExtraBold.otf", 2024, 76},
      {"opentype/dosis/Dosis-ExtraBold.otf", 2024, 134},
      // A 5 that the grey mask joined to pale ground, too wide for one digit: the figure's
      // readings saw a 5 there, so a lone reading of 3 does not stand.
      {"opentype/dosis/Dosis-ExtraBold.otf", 5, 12},
      // A heavy face's thin 1 joined to the digit beside it ("18", "16" in one shape): the 1 the
      // OCR reads is no digit it invented, and the shape read alone loses it. A hooked 7 as
      // wide, beside which the OCR does invent a digit (a 9), is still read.
      {"opentype/national-park/NationalPark-Heavy.otf", 7, 173, false},
      {"opentype/national-park/NationalPark-Heavy.otf", 5, 97, false},
      {"opentype/cherrybomb/CherryBomb-Regular.otf", 11, 171},
      {"opentype/cherrybomb/CherryBomb-Regular.otf", 7, 39},
      // A light rounded face whose 6 came apart from its stem, or whose 8 lost its hairlines,
      // both without a hole: taken for a 5 where the OCR saw a counter, although the glyph's
      // left side is inked on down. An 8 that only the grey mask kept whole is no 5 either.
      {"truetype/motoya-l-maruberi/MTLmr3m.ttf", 2024, 5},
      {"truetype/motoya-l-maruberi/MTLmr3m.ttf", 2024, 215},
      {"truetype/motoya-l-maruberi/MTLmr3m.ttf", 2024, 239},
      {"truetype/motoya-l-maruberi/MTLmr3m.ttf", 11, 155},
      {"truetype/motoya-l-maruberi/MTLmr3m.ttf", 5, 267},
      {"truetype/motoya-l-maruberi/MTLmr3m.ttf", 7, 135},
      {"opentype/jura/Jura-SemiBold.otf", 7, 89, false},
      {"truetype/motoya-l-maruberi/MTLmr3m.ttf", 11, 147, false},
      // A 4 whose thin diagonal the white mask lost, its stem alone a 1, where the grey mask
      // has it whole: in a light rounded face, a rounded face of M+ and a serif face.
      {"truetype/motoya-l-maruberi/MTLmr3m.ttf", 2024, 171},
      {"truetype/motoya-l-maruberi/MTLmr3m.ttf", 2024, 191},
      {"truetype/motoya-l-maruberi/MTLmr3m.ttf", 2024, 287},
      {"truetype/komatuna/komatuna-p.ttf", 11, 173},
      {"opentype/urw-base35/C059-Bold.otf", 2024, 27},
      // A 5 touching a 4, which the crop takes for a 9 and the row of cut glyphs for a 5.
      {"opentype/dosis/Dosis-Bold.otf", 2024, 16},
      {"opentype/dosis/Dosis-Bold.otf", 2024, 112},
      // A flat-topped 3 under a ragged edge, specks of its outline over its bar, which the
      // classifier takes for a 5 (once read as "34" 54, "993" 995); a serif 5 with a drop of
      // ink under its bar, no stroke running down from its right end.
      {"truetype/komatuna/komatuna-p.ttf", 11, 35},
      {"truetype/komatuna/komatuna-p.ttf", 11, 101},
      {"truetype/komatuna/komatuna-p.ttf", 2024, 82},
      {"opentype/urw-base35/NimbusRoman-Bold.otf", 2024, 6},
      {"opentype/urw-base35/NimbusRoman-Bold.otf", 2024, 17},
      // Touching digits cut apart ("44", "77", the "11" of "11220712") where the crop's
      // reading lost one of them: the shape alone reads as both.
      {"opentype/dosis/Dosis-Bold.otf", 2024, 266},
      {"opentype/dosis/Dosis-Bold.otf", 11, 11},
      {"opentype/dosis/Dosis-Bold.otf", 7, 22},
      {"opentype/urw-base35/NimbusSansNarrow-Bold.otf", 2024, 281},
      // A 7 whose foot touches the 1 after it, in a glyph wide enough to be two, read as 7 by
      // every reading but each half alone as its own digit ("871" once read as 87).
      {"opentype/dosis/Dosis-SemiBold.otf", 11, 143},
      {"opentype/dosis/Dosis-SemiBold.otf", 7, 93, false},
      // A heavy face's 6 whose hook closed onto its bowl, a 9 whose tail did: a second hole.
      {"opentype/national-park/NationalPark-Heavy.otf", 2024, 149},
      {"opentype/national-park/NationalPark-Heavy.otf", 2024, 275},
      {"opentype/national-park/NationalPark-Heavy.otf", 11, 173},
      // A small 5 that the OCR takes for a 9 in some readings and for a 3 in others: no hole,
      // open below its bar's right end and on the left below its middle, no stroke running down.
      {"opentype/urw-base35/C059-Bold.otf", 2024, 81},
      {"opentype/urw-base35/C059-Bold.otf", 11, 97},
      {"truetype/noto/NotoSerif-Bold.ttf", 2024, 249},
      {"opentype/jura/Jura-SemiBold.otf", 2024, 296},
      // A 7 whose thin bar the mask lost, a stroke that the OCR takes for a 1 but that leans
      // as no 1 does.
      {"truetype/reggae/ReggaeOne-Regular.ttf", 11, 47},
      // A 3 that the classifier takes for a 5 while the OCR sees a 3: open on the left above
      // its middle, where a 5's stem runs down, and flat-topped or round.
      {"truetype/mmcedar/MMCedar-P.ttf", 2024, 12},
      {"truetype/komatuna/komatuna-p.ttf", 2024, 95},
      {"truetype/komatuna/komatuna-p.ttf", 11, 188},
      // A pale block of the ground just after a lone "1", without the outline the figure's
      // digits have, once taken for a 0 (read as 10).
      {"opentype/dosis/Dosis-SemiBold.otf", 25, 116},
      // Two colours of the ground that blend to a grey line along their edge, which runs into a
      // white noise dot beside a lone "5": no stroke of a 7 after it.
      {"truetype/croscore/Arimo-Bold.ttf", 2024, 229},
      // Serif faces whose hairlines the white mask lost: a 4's diagonal broken off its stem
      // (the stem alone a 1), a digit lost whose gap ended the white's figure early ("3759"
      // as 37), a 9's bowl broken off. Beyond the reader, but never a wrong number.
      {"opentype/urw-base35/NimbusRoman-Bold.otf", 2024, 27, false},
      {"opentype/urw-base35/NimbusRoman-Bold.otf", 2024, 181, false},
      {"opentype/urw-base35/NimbusRoman-Bold.otf", 11, 193, false},
      {"opentype/urw-base35/NimbusRoman-Bold.otf", 11, 297, false},
      {"opentype/urw-base35/NimbusRoman-Bold.otf", 5, 25, false},
      {"opentype/urw-base35/NimbusRoman-Bold.otf", 5, 125, false},
      {"truetype/freefont/FreeSerifBold.ttf", 2024, 29, false},
      {"truetype/freefont/FreeSerifBold.ttf", 2024, 145, false},
      {"truetype/freefont/FreeSerifBold.ttf", 11, 49, false},
      // A thin face at the small display size, whose digits the blur leaves grey with no white
      // in them, inside their outline: once lost whole, closing the figure up ("267,703" as
      // 26773, "434609" as 43469) or ending it early ("23 900" as 239, "60,134" as 6).
      {"opentype/jura/Jura-SemiBold.otf", 2024, 97},
      {"opentype/jura/Jura-SemiBold.otf", 2024, 191},
      {"opentype/jura/Jura-SemiBold.otf", 2024, 249},
      {"opentype/jura/Jura-SemiBold.otf", 2024, 255},
      {"opentype/jura/Jura-SemiBold.otf", 2024, 57},
      {"opentype/jura/Jura-SemiBold.otf", 2024, 27, false},
      {"opentype/jura/Jura-SemiBold.otf", 2024, 199},
      {"opentype/jura/Jura-SemiBold.otf", 2024, 275},
      // Blanks between the groups, and two digits touching in the last ("4 607 616"): the
      // glyph that may be two counts either way for where a separator may stand.
      {"opentype/national-park/NationalPark-Heavy.otf", 23, 39},
      {"opentype/national-park/NationalPark-Heavy.otf", 28, 129},
      // A face whose 1 is a bare stroke: the OCR loses one 1 of a "11" (which one is in doubt,
      // the other digits stand), and alone it reads as nothing but between two copies of a
      // digit that stands as a 1. A 5 touching a 4, which the figure's readings take for a 3
      // and a 9 and each read alone for a 5.
      {"opentype/dosis/Dosis-SemiBold.otf", 26, 5},
      {"opentype/dosis/Dosis-SemiBold.otf", 30, 163},
      {"opentype/dosis/Dosis-SemiBold.otf", 28, 19},
      {"opentype/dosis/Dosis-SemiBold.otf", 23, 213},
      {"opentype/dosis/Dosis-SemiBold.otf", 22, 193},
      // A heavy face's 1 joined to the 6 after it, which every reading takes for the 6 alone;
      // a thin 8 whose counters both masks lost, read as a 0 first; a serif 7 that only the
      // grey mask has, beyond the white's figure, when the grey is in doubt: never a number
      // without its digit.
      {"opentype/national-park/NationalPark-Heavy.otf", 26, 77, false},
      {"truetype/motoya-l-maruberi/MTLmr3m.ttf", 21, 101, false},
      {"truetype/noto/NotoSerifDisplay-Bold.ttf", 7, 172, false},
      // Pale ground that a mask joined to a digit or a separator: a blob over a comma, the two
      // as tall as a digit ("5,333" read by the grey as 53333), or a pale shape cut by the
      // crop's top edge over a 6 ("7,160,351").
      {"opentype/urw-base35/C059-Bold.otf", 2024, 53},
      {"truetype/mmcedar/MMCedar-P.ttf", 11, 221},
      // A 4 whose diagonal only the grey mask has: the white keeps its stem, a 1, and the grey
      // alone is in doubt; or the grey has the diagonal broken off the stem, and the white none
      // of it.
      {"truetype/noto/NotoSerif-Bold.ttf", 2024, 89, false},
      {"truetype/noto/NotoSerif-Bold.ttf", 11, 61, false},
      {"truetype/noto/NotoSerif-Bold.ttf", 11, 253, false},
      // A heavy face's 1 joined to the 6 after it, which the crop's reading sees beside the 6:
      // the other digits stand as that reading has them, and the shape's halves alone read as
      // the 1 and the 6. A lone 7 whose bar runs into a 1's flag, in one shape as wide as it
      // is high: the crop reads "71" (the shape alone reads so, or only its halves do), or
      // only the 7, which is then no number.
      {"opentype/national-park/NationalPark-Heavy.otf", 5, 1933},
      {"opentype/national-park/NationalPark-Heavy.otf", 5, 661},
      {"opentype/dosis/Dosis-Bold.otf", 5, 1753},
      {"opentype/dosis/Dosis-Bold.otf", 5, 278},
      {"opentype/dosis/Dosis-Bold.otf", 5, 801, false},
  };
  TesseractOcr ocr;
  for (const auto& c : cases) {
    const std::filesystem::path font = std::filesystem::path("/usr/share/fonts") / c.font;
    ASSERT_TRUE(std::filesystem::exists(font)) << font << ": run scripts/bootstrap";
    const testing::LootPreview preview = testing::loot_preview_in(font, c.index, c.seed);
    const Loot read = read_resources(preview.frame, default_loot_regions(), ocr);
    const std::string what = "#" + std::to_string(c.index) + " (seed " + std::to_string(c.seed) +
                             ") in " + font.stem().string() + ": '" + preview.gold_text + "' '" +
                             preview.elixir_text + "' '" + preview.dark_text + "'";
    if (c.exact) {
      EXPECT_EQ(read, preview.truth) << what;
      continue;
    }
    const std::pair<std::int64_t, std::int64_t> values[] = {{read.gold, preview.truth.gold},
                                                            {read.elixir, preview.truth.elixir},
                                                            {read.dark, preview.truth.dark}};
    for (const auto& [value, truth] : values) {
      EXPECT_TRUE(value == truth || value == 0) << what << ": " << value << " read";
    }
  }
}

}  // namespace
}  // namespace ravelin
