// The game as a process: absent until launched, a loading screen that game time runs out,
// crashes, an unexpected dialog, and the control commands.
#include <gtest/gtest.h>

#include "tests/devsim_game/game_fixture.h"

namespace devsim::game::testing {
namespace {

// Checks both sides of the load time: with 7 seconds set, the game is still loading at 6.9 and at
// home by 7.1. The attack button's picture must appear only with the home screen.
TEST(GameProcessTest, NotRunningUntilLaunchedThenLoadsForTheLoadTime) {
  GameOptions o;
  o.load_time = 7;
  GameFixture g(o);
  EXPECT_FALSE(g.game().pid_of(GAME_PACKAGE));
  EXPECT_EQ(g.screen(), Screen::launcher);
  // Launching some other package must neither start the game nor give it a process id.
  g.game().launch("com.example.other");
  EXPECT_FALSE(g.game().pid_of(GAME_PACKAGE));
  g.game().launch(GAME_PACKAGE);
  auto pid = g.game().pid_of(GAME_PACKAGE);
  ASSERT_TRUE(pid);
  EXPECT_FALSE(g.game().pid_of("com.example.other"));
  EXPECT_EQ(g.screen(), Screen::loading);
  g.clock().advance(6.9);
  EXPECT_EQ(g.screen(), Screen::loading);
  EXPECT_LT(g.score_of("saldir_ana"), 0.75);
  g.clock().advance(0.2);
  EXPECT_EQ(g.screen(), Screen::home);
  EXPECT_GE(g.score_of("saldir_ana"), 0.75);
  g.game().launch(GAME_PACKAGE);
  EXPECT_EQ(g.game().pid_of(GAME_PACKAGE), pid) << "a second launch keeps the process";
}

// A tap on the icon must lead to the same loading screen and process as a launch by package name.
TEST(GameProcessTest, LauncherIconStartsTheGameToo) {
  GameFixture g;
  const Layout& L = g.game().layout();
  g.game().tap(centre_of(L.game_icon).x, centre_of(L.game_icon).y);
  EXPECT_EQ(g.screen(), Screen::loading);
  EXPECT_TRUE(g.game().pid_of(GAME_PACKAGE));
}

TEST(GameProcessTest, CrashEndsTheProcessAndAnyBattle) {
  GameFixture g;
  g.launch_to_home();
  // Kept to compare with the process id after the relaunch, which must be a new one.
  int first_pid = *g.game().pid_of(GAME_PACKAGE);
  g.tap_template("saldir_ana");
  g.tap_template("eslesme_bul");
  g.tap_template("saldir_rakip");
  g.clock().advance(g.options().search_time + 0.01);
  g.tap_template("askerler/barbar");
  // A unit has to be down before the crash, so that there is a fight under way for the crash to
  // end.
  g.game().tap(300, 500);
  EXPECT_TRUE(g.game().control("crash-game"));
  EXPECT_FALSE(g.game().pid_of(GAME_PACKAGE));
  EXPECT_EQ(g.screen(), Screen::launcher);
  EXPECT_LT(g.score_of("savasi_bitir"), 0.55);
  auto ended = g.events_of("battle_ended");
  ASSERT_EQ(ended.size(), 1u);
  EXPECT_EQ(ended[0]["reason"], "crash");
  EXPECT_EQ(g.events_of("game_crashed").size(), 1u);
  // The command still succeeds with no game running; the return value tells that it was
  // understood, not that something was stopped.
  EXPECT_TRUE(g.game().control("crash-game")) << "crashing a stopped game is harmless";
  g.launch_to_home();
  EXPECT_NE(*g.game().pid_of(GAME_PACKAGE), first_pid);
}

TEST(GameProcessTest, PopupCoversTheScreenUntilTappedAway) {
  GameFixture g;
  EXPECT_FALSE(g.game().control("popup")) << "no game, no dialog";
  g.launch_to_home();
  // Whatever follows the command word becomes the dialog's message, spaces and non-ASCII letters
  // included.
  EXPECT_TRUE(g.game().control("popup Bakım yakında!"));
  const Layout& L = g.game().layout();
  // The attack button still shows under the veil, but a tap on it only closes the dialog.
  g.tap_template("saldir_ana");
  EXPECT_EQ(g.screen(), Screen::home);
  EXPECT_FALSE(g.game().state().popup);
  EXPECT_TRUE(g.game().control("popup"));
  // The dialog's own area swallows the tap. Only its close button or a tap outside it closes it,
  // and the `by` field of the event tells which of the two it was.
  g.game().tap(centre_of(L.popup).x, centre_of(L.popup).y);
  EXPECT_TRUE(g.game().state().popup) << "a tap inside the dialog keeps it";
  g.game().tap(centre_of(L.popup_close).x, centre_of(L.popup_close).y);
  EXPECT_FALSE(g.game().state().popup);
  auto closed = g.events_of("popup_closed");
  ASSERT_EQ(closed.size(), 2u);
  EXPECT_EQ(closed[0]["by"], "popup_outside");
  EXPECT_EQ(closed[1]["by"], "popup_close");
  EXPECT_EQ(g.events_of("popup_shown")[0]["message"], "Bakım yakında!");
}

TEST(GameControlTest, SettingsChangeOnlyOnWellFormedCommands) {
  GameFixture g;
  struct Case {
    const char* line;
    bool known;
  };
  // Order matters: the valid lines come first, so the values checked afterwards also show that the
  // malformed ones changed nothing. Gold must still be 10 after `gold=-4` and `gold=12abc`, which
  // means a number with trailing letters is refused whole and not cut to 12.
  const Case cases[] = {
      {"resources gold=10 elixir=20", true},
      {"capacity dark=5", true},
      {"drop-loss 0.25", true},
      {"resources gold=-4", false},
      {"resources gold=12abc", false},
      {"resources silver=3", false},
      {"resources", false},
      {"drop-loss 1.5", false},
      {"drop-loss", false},
      {"teleport 3 4", false},
  };
  for (const Case& c : cases) EXPECT_EQ(g.game().control(c.line), c.known) << c.line;
  GameState s = g.game().state();
  EXPECT_EQ(s.resources.gold, 10);
  EXPECT_EQ(s.resources.elixir, 20);
  // A resource the command doesn't name keeps its configured amount.
  EXPECT_EQ(s.resources.dark, g.options().resources.dark);
  EXPECT_EQ(s.capacity.dark, 5);
  // Seven lines return false, but `teleport` is an unknown command and leaves no event, so six
  // remain.
  EXPECT_EQ(g.events_of("control_rejected").size(), 6u) << "unknown commands are not logged";
}

// Each setup has a single fault, so the exception can be traced to it: a loss share above 1, a
// display too narrow, a missing clock, and a clock scale of zero. The checks happen in the
// constructors, before any game exists.
TEST(GameOptionsTest, ImpossibleSetupsAreRefused) {
  EventLog events;
  auto clock = std::make_shared<ManualClock>();
  GameOptions bad_loss;
  bad_loss.drop_loss = 2;
  EXPECT_THROW(Game(bad_loss, clock, events), std::invalid_argument);
  GameOptions tiny;
  tiny.width = 100;
  EXPECT_THROW(Game(tiny, clock, events), std::invalid_argument);
  EXPECT_THROW(Game(GameOptions{}, nullptr, events), std::invalid_argument);
  EXPECT_THROW(ScaledClock(0), std::invalid_argument);
}

}  // namespace
}  // namespace devsim::game::testing
