// The wall counter loop: how far it adds, when it steps back, and what pays at the end.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/runloop/engine_fixture.h"

namespace ravelin::testing {
namespace {

using ::testing::Contains;

using PriceRule = std::function<bool(int selected, int reading)>;

// Each row holds to selected = additions - steps_back: five additions and one step back leave 4.
// The two rules are asked again at each capture of the dialog, so a price may change colour with
// the selection or with the number of the reading.
struct CounterCase {
  const char* name;
  PriceRule gold;
  PriceRule elixir;
  bool remove_button;
  bool elixir_button;
  int additions;
  int steps_back;
  std::string loop_end_line;  // the line before "Ekleme durdu"
  int selected;
  std::string paid_with;  // "gold", "elixir" or "" (cancelled)
};

// White for selections 0 to n - 1 and orange from n on. With n = 5 the loop adds at 0, 1, 2, 3 and
// 4, and sees its first orange price with 5 selected.
PriceRule below(int n) {
  return [n](int selected, int) { return selected < n; };
}
PriceRule never() {
  return [](int, int) { return false; };
}

// `count` is the selection left after the step back, not the number of additions: five additions
// and one step back log 4.
std::string unaffordable(const std::string& ratios, int count) {
  return "🧱 Fiyat karşılanamıyor (" + ratios + "), " + std::to_string(count) +
         " duvarda duruldu.";
}
// The game fills the same 118 x 29 rectangle that the price reader measures, so a drawn price
// gives exactly 0.00 or 1.00.
constexpr const char* ORANGE_BOTH = "altın beyaz:0.00/turuncu:1.00, iksir beyaz:0.00/turuncu:1.00";
// Without the elixir button the game paints no elixir price, so both elixir ratios are zero
// instead of orange being 1.00.
constexpr const char* ORANGE_GOLD_NO_ELIXIR =
    "altın beyaz:0.00/turuncu:1.00, iksir beyaz:0.00/turuncu:0.00";

class WallCounterTest : public EngineTest, public ::testing::WithParamInterface<CounterCase> {
 protected:
  void SetUp() override { make_engine(); }
};

TEST_P(WallCounterTest, AddsWhilePayableAndPaysWhatIsLeft) {
  const CounterCase& c = GetParam();
  // Starting in the dialog leaves out the way through home screen and list, so the taps counted
  // below belong to the counter and the payment.
  game->screen = WallScreen::dialog;
  game->gold_ok = c.gold;
  game->elixir_ok = c.elixir;
  game->remove_button = c.remove_button;
  game->elixir_button = c.elixir_button;
  engine->upgrade_walls();

  int adds = 0;
  int backs = 0;
  // Hits are named by where a tap landed on the drawn screen, so a tap beside a button counts
  // neither as an addition nor as a step back.
  for (const std::string& hit : game->hits()) {
    adds += hit == "duvar_ekle" ? 1 : 0;
    backs += hit == "duvar_cikar" ? 1 : 0;
  }
  EXPECT_EQ(adds, c.additions);
  EXPECT_EQ(backs, c.steps_back);
  EXPECT_EQ(game->selected(), c.selected);
  EXPECT_EQ(game->paid_with(), c.paid_with);

  const std::vector<std::string> lines = logged();
  const std::string stopped =
      "🧱 Ekleme durdu, toplam " + std::to_string(c.selected) + " duvar seçili.";
  const auto at = std::find(lines.begin(), lines.end(), stopped);
  ASSERT_NE(at, lines.end());
  // Guards the `at - 1` below, which needs a line before the stop line.
  ASSERT_NE(at, lines.begin());
  EXPECT_EQ(*(at - 1), c.loop_end_line);
  std::size_t progress = 0;
  for (const std::string& l : lines) progress += l.find("duvar eklendi") != std::string::npos;
  // One progress line per five additions, rounded down: 3 additions give none, 5 give one, 50 give
  // ten.
  EXPECT_EQ(progress, static_cast<std::size_t>(c.additions / 5));
  // The outcome must be the last line of the log, so nothing may be logged after the confirmation
  // or the cancellation.
  if (c.paid_with.empty())
    EXPECT_EQ(lines.back(), "⚠️ Son kontrolde karşılanabilir bulunamadı, iptal ediliyor.");
  else
    EXPECT_EQ(lines.back(), std::string("✅ Duvar yükseltmesi onaylandı (") +
                                (c.paid_with == "gold" ? "altınla" : "iksirle") + ").");
}

// Readings count dialog captures: 1 finds the buttons, 2 is the first pass, 3 its repeat. In
// NothingOnTheFirstPass the price turns white at reading 4, the final decision, so gold is paid
// with 0 walls selected and no addition made.
INSTANTIATE_TEST_SUITE_P(
    Cases, WallCounterTest,
    ::testing::Values(
        CounterCase{"FivePassesThenOrange", below(5), never(), true, true, 5, 1,
                    unaffordable(ORANGE_BOTH, 4), 4, "gold"},
        // Orange on the first pass and its repeat; white again by the final decision.
        CounterCase{"NothingOnTheFirstPass", [](int, int reading) { return reading >= 4; }, never(),
                    true, true, 0, 0, unaffordable(ORANGE_BOTH, 0), 0, "gold"},
        CounterCase{"NothingAtAll", never(), never(), true, true, 0, 0,
                    unaffordable(ORANGE_BOTH, 0), 0, ""},
        // The repeat of the first pass turns white: it adds from there.
        CounterCase{"FirstReadingOrangeItsRepeatWhite",
                    [](int selected, int reading) { return reading >= 3 && selected < 2; }, never(),
                    true, true, 2, 1, unaffordable(ORANGE_BOTH, 1), 1, "gold"},
        // Without a remove button the first unpayable selection stays, and nothing pays it.
        CounterCase{"NoRemoveButton", below(5), never(), false, true, 5, 0,
                    unaffordable(ORANGE_BOTH, 5), 5, ""},
        CounterCase{"NoElixirButton", below(3), below(10), true, false, 3, 1,
                    unaffordable(ORANGE_GOLD_NO_ELIXIR, 2), 2, "gold"},
        CounterCase{"FiftyPayablePasses", below(1000), never(), true, true, 50, 0,
                    "🧱 Güvenlik limitine ulaşıldı, 50 duvarda duruldu.", 50, "gold"},
        CounterCase{"OnlyElixirPays", never(), below(3), true, true, 3, 1,
                    unaffordable(ORANGE_BOTH, 2), 2, "elixir"},
        CounterCase{"BothPayGoldFirst", below(2), below(2), true, true, 2, 1,
                    unaffordable(ORANGE_BOTH, 1), 1, "gold"}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

class WallCounterLines : public EngineTest {
 protected:
  void SetUp() override { make_engine(); }
};

// The line names the prices as read before the addition it reports. The fifth addition was decided
// with 4 selected, where gold is still payable, though it no longer is at 5; the tenth was decided
// with 9 selected, where only elixir is.
TEST_F(WallCounterLines, ProgressLineNamesWhichPricesWerePayable) {
  game->screen = WallScreen::dialog;
  game->gold_ok = [](int selected, int) { return selected < 5; };
  game->elixir_ok = [](int selected, int) { return selected < 10; };
  engine->upgrade_walls();
  EXPECT_THAT(logged(), Contains("🧱 5 duvar eklendi (altın:ok, iksir:ok), devam ediliyor..."));
  EXPECT_THAT(logged(),
              Contains("🧱 10 duvar eklendi (altın:yetersiz, iksir:ok), devam ediliyor..."));
}

TEST_F(WallCounterLines, ButtonsLineShowsNoneWithoutTheElixirButton) {
  game->screen = WallScreen::dialog;
  game->elixir_button = false;
  // Gold pays for an empty selection only, so the loop ends after one addition; the buttons line
  // is logged before that.
  game->gold_ok = [](int selected, int) { return selected < 1; };
  engine->upgrade_walls();
  EXPECT_THAT(logged(), Contains("🧱 Butonlar bulundu (ekle=(500, 700), altın=(662, 700), "
                                 "iksir=None), sayaç artırılıyor..."));
}

}  // namespace
}  // namespace ravelin::testing
