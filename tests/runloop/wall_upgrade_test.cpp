// The wall upgrade over the scripted village: navigation, the counter loop, payment and its
// confirmation, and the ends in between.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include "tests/runloop/engine_fixture.h"

namespace ravelin::testing {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::Not;

// Checks one run of the wall upgrade from the outside. A test first sets the scripted game's
// state, then calls upgrade_walls() once, and then compares the log lines, taps, swipes and pauses
// that the run left behind. The fixture has already made the engine by the time a test body
// starts, so the script must be changed between that point and the call. Two entry points are
// covered, an open dialog and the home screen, and a parameterised suite takes the runs that stop
// before any wall is added.
constexpr const char* START = "🧱 Duvar yükseltme kontrolü başlıyor...";
constexpr const char* ALREADY_OPEN = "🧱 Duvar diyalogu zaten açık, navigasyon atlanıyor.";
// Compared as a whole line, so the button positions are part of the expectation: moving a button
// in the scripted dialog means changing this text too.
constexpr const char* BUTTONS_FULL =
    "🧱 Butonlar bulundu (ekle=(500, 700), altın=(662, 700), iksir=(1100, 700)), sayaç "
    "artırılıyor...";

// A count of 0 gives an empty list. It must not be negative, since the cast would turn it into a
// huge size.
std::vector<std::string> repeated_hit(const std::string& hit, int times) {
  return std::vector<std::string>(static_cast<std::size_t>(times), hit);
}

class WallUpgradeTest : public EngineTest {
 protected:
  void SetUp() override { make_engine(); }
  std::size_t taps_of(const std::string& hit) const {
    std::size_t n = 0;
    for (const std::string& h : game->hits()) n += h == hit ? 1U : 0U;
    return n;
  }
};

// Gold pays for 0 to 4 selected walls and fails at 5. The fifth add is still tapped, because 4 was
// affordable; the next look finds 5 too dear and one duvar_cikar brings the count back to 4.
TEST_F(WallUpgradeTest, OpenDialogFiveAffordablePassesStepsBackToFourAndPaysWithGold) {
  game->screen = WallScreen::dialog;
  game->gold_ok = [](int selected, int) { return selected < 5; };
  engine->upgrade_walls();

  // ElementsAre wants exactly these lines in this order, so an extra progress line fails the test.
  // The five adds share a single line.
  EXPECT_THAT(logged(),
              ElementsAre(START, ALREADY_OPEN, BUTTONS_FULL,
                          "🧱 5 duvar eklendi (altın:ok, iksir:yetersiz), devam ediliyor...",
                          "🧱 Fiyat karşılanamıyor (altın beyaz:0.00/turuncu:1.00, iksir "
                          "beyaz:0.00/turuncu:1.00), 4 duvarda duruldu.",
                          "🧱 Ekleme durdu, toplam 4 duvar seçili.",
                          "🧱 4 duvar altınla yükseltiliyor...",
                          "✅ Duvar yükseltmesi onaylandı (altınla)."));
  std::vector<std::string> expected = repeated_hit("duvar_ekle", 5);
  expected.insert(expected.end(), {"duvar_cikar", "pay_gold", "tamam_duvar"});
  EXPECT_EQ(game->hits(), expected);
  EXPECT_EQ(game->selected(), 4);
  EXPECT_TRUE(game->confirmed());
  // Buttons line pause, five fast taps, the step back, the pay tap and its pause, the confirm.
  std::vector<double> pauses{0.5};
  // Six short pauses: one for each of the five adds and one for the step back.
  for (int i = 0; i < 6; ++i) pauses.push_back(0.025);
  pauses.insert(pauses.end(), {0.5, 0.1, 0.8, 0.1});
  EXPECT_EQ(clock->sleeps(), pauses);
}

TEST_F(WallUpgradeTest, NavigatesFromHomeThroughTheListSwipesUntilTheRowShows) {
  game->row_after_swipes = 3;
  game->more_button = true;
  game->gold_ok = [](int selected, int) { return selected < 1; };
  engine->upgrade_walls();

  EXPECT_THAT(logged(), Not(Contains(ALREADY_OPEN)));
  EXPECT_THAT(logged(), Contains(BUTTONS_FULL));
  EXPECT_EQ(game->swipes(), 3);
  const auto swipes = device->calls_of(AdbOp::swipe);
  ASSERT_EQ(swipes.size(), 3U);
  // The finger moves 300 pixels up at a fixed x, which brings the lower rows of the list into
  // view.
  EXPECT_EQ(swipes[0].x1, 950);
  EXPECT_EQ(swipes[0].y1, 650);
  EXPECT_EQ(swipes[0].x2, 950);
  EXPECT_EQ(swipes[0].y2, 350);
  EXPECT_DOUBLE_EQ(swipes[0].duration_s, 0.3);
  // Back to none selected, where gold can still pay: the final decision pays for 0 walls.
  EXPECT_THAT(game->hits(), ElementsAre("guclendir", "row", "daha_fazlasini_yukselt", "duvar_ekle",
                                        "duvar_cikar", "pay_gold", "tamam_duvar"));
  EXPECT_THAT(logged(), Contains("🧱 0 duvar altınla yükseltiliyor..."));
  // A tap pauses 0.1 and then waits for the screen: 0.1 and 0.8 for guclendir, 0.5 for each of the
  // three swipes, 0.1 and 0.8 for the row, 0.1 and 0.6 for the further button, and 0.5 after the
  // buttons line.
  const std::vector<double> navigation{0.1, 0.8, 0.5, 0.5, 0.5, 0.1, 0.8, 0.1, 0.6, 0.5};
  const std::vector<double> sleeps = clock->sleeps();
  // Must stop the test on a short list, as begin() + 10 below would run past its end. That 10 has
  // to match the length of navigation.
  ASSERT_GE(sleeps.size(), navigation.size());
  EXPECT_EQ(std::vector<double>(sleeps.begin(), sleeps.begin() + 10), navigation);
}

// Ends before the counter loop: each logs its warning and taps nothing after the point named.
struct EarlyEnd {
  const char* name;
  std::function<void(WallGame&)> setup;
  // The complete list of taps, so one tap too many fails the case as well.
  std::vector<std::string> hits;
  const char* last_line;
  int swipes;
};

class WallEarlyEndTest : public WallUpgradeTest, public ::testing::WithParamInterface<EarlyEnd> {};

TEST_P(WallEarlyEndTest, LogsItsWarningAndEnds) {
  // Runs after SetUp has made the engine, so a case only has to change what differs from the
  // default village.
  GetParam().setup(*game);
  engine->upgrade_walls();
  const std::vector<std::string> lines = logged();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), START);
  EXPECT_EQ(lines.back(), GetParam().last_line);
  EXPECT_EQ(game->hits(), GetParam().hits);
  EXPECT_EQ(game->swipes(), GetParam().swipes);
}

// The names become part of the test names, so they must be unique and hold only letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Navigation, WallEarlyEndTest,
    ::testing::Values(EarlyEnd{"NotOnHome",
                               [](WallGame& g) { g.screen = WallScreen::elsewhere; },
                               {},
                               "⚠️ Ana ekranda değiliz (Saldır butonu görünmüyor), duvar "
                               "yükseltme atlanıyor.",
                               0},
                      EarlyEnd{
                          "NoUpgradeButton",
                          [](WallGame& g) { g.upgrade_button = false; },
                          {},
                          "⚠️ Güçlendir butonu bulunamadı, duvar yükseltme atlanıyor.",
                          0},
                      EarlyEnd{"RowNeverShows",
                               [](WallGame& g) { g.row_after_swipes = -1; },
                               {"guclendir"},
                               "⚠️ Listede yükseltilebilir 'Duvar' satırı bulunamadı.",
                               6},
                      EarlyEnd{"NoAddButtonInTheDialog",
                               [](WallGame& g) { g.add_button = false; },
                               {"guclendir", "row"},
                               "⚠️ Duvar Ekle butonu bulunamadı, duvar yükseltme atlanıyor.",
                               0}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

// The counterpart of RowNeverShows, which gives up after 6 swipes: the first frame plus one after
// each of 5 swipes makes the sixth, and the row there must still be used.
TEST_F(WallUpgradeTest, RowFoundInTheSixthFrameStillOpensTheDialog) {
  game->row_after_swipes = 5;
  engine->upgrade_walls();
  EXPECT_EQ(game->swipes(), 5);
  EXPECT_THAT(logged(), Contains(BUTTONS_FULL));
}

// Two walls are too dear, so one is paid for. With pay_gold as the last hit, neither the confirm
// button nor any other scripted button was tapped after the warning; the single text read is the
// one that recognised it.
TEST_F(WallUpgradeTest, CapacityWarningAfterPayingLeavesThePaymentUnconfirmed) {
  game->screen = WallScreen::dialog;
  game->gold_ok = [](int selected, int) { return selected < 2; };
  game->capacity_warning = true;
  engine->upgrade_walls();
  EXPECT_EQ(logged().back(),
            "⚠️ Kaynak kapasitesi uyarısı çıktı, onaylanmadan iptal ediliyor.");
  EXPECT_EQ(game->hits().back(), "pay_gold");
  EXPECT_FALSE(game->confirmed());
  EXPECT_EQ(game->text_reads(), 1);
}

TEST_F(WallUpgradeTest, MissingConfirmButtonIsLoggedAndWaitedFor) {
  game->screen = WallScreen::dialog;
  game->gold_ok = [](int selected, int) { return selected < 1; };
  game->confirm_button = false;
  engine->upgrade_walls();
  EXPECT_EQ(logged().back(),
            "⚠️ Onay penceresi bulunamadı, yükseltme onaylanmamış olabilir.");
  EXPECT_EQ(game->hits().back(), "pay_gold");
  // A confirm tap would have left its own 0.1 at the end, as in the open dialog test.
  EXPECT_EQ(clock->sleeps().back(), 0.8);
  // Red below the warning's count: no OCR was run.
  EXPECT_EQ(game->text_reads(), 0);
}

// The start line comes before the first capture, and the failure must end as a log line, not as an
// exception leaving upgrade_walls().
TEST_F(WallUpgradeTest, AFailedCaptureEndsWithTheErrorLineAndNothingTapped) {
  game->screen = WallScreen::dialog;
  device->fail_always(AdbOp::screencap, true, "device offline");
  engine->upgrade_walls();
  const std::vector<std::string> lines = logged();
  ASSERT_EQ(lines.size(), 2U);
  EXPECT_EQ(lines[0], START);
  // rfind with position 0 tests for a prefix only; the error text after it is left open.
  EXPECT_EQ(lines[1].rfind("❌ Duvar yükseltme hatası: ", 0), 0U) << lines[1];
  EXPECT_TRUE(game->hits().empty());
}

TEST_F(WallUpgradeTest, TheDebugImageIsTheLastGoldWindowOfTheLoop) {
  game->screen = WallScreen::dialog;
  // Reading 1 is the frame that found the buttons. Orange from two walls on, white again at the
  // final decision: the image stays orange.
  game->gold_ok = [](int selected, int reading) { return selected < 2 || reading > 4; };
  engine->upgrade_walls();
  const cv::Mat image = cv::imread((program.path() / "_wall_price_debug.png").string());
  // imread returns an empty image when the file is missing, and at() below must not touch one.
  ASSERT_FALSE(image.empty());
  EXPECT_EQ(image.size(), cv::Size(118, 29));
  // Channels are in BGR order, so this is the orange of a price that cannot be paid. PNG is
  // lossless, which allows an exact comparison.
  EXPECT_EQ(image.at<cv::Vec3b>(10, 10), cv::Vec3b(40, 140, 255));
}

}  // namespace
}  // namespace ravelin::testing
