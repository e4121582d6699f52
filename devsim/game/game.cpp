/*
 * Runs the simulated game as a state machine driven from outside: there is no timer thread, so
 * loading, searching and the battle limit advance when a public call runs tick with the current
 * clock time. A tap is first resolved to a named hit, then logged, then carried out, while go
 * records the screen changes in the log. The public calls take the mutex and the private helpers
 * rely on it being held; it is not recursive, so a helper must not lock it again or call a public
 * method that does.
 */
#include "devsim/game/game.h"

#include <algorithm>

#include "devsim/game/battle.h"
#include "devsim/game/opponents.h"
#include "devsim/game/upgrade_list.h"

namespace devsim::game {

namespace {

nlohmann::json loot_json(const Resources& r) {
  return {{"gold", r.gold}, {"elixir", r.elixir}, {"dark", r.dark}};
}

}  // namespace

// The log is held by reference and must outlive the game. Process ids start between 4100 and 4899
// depending on the seed, for example 4101 for seed 1, and go up by one per start. Drop losses draw
// from their own seeded stream, so a run can be repeated.
Game::Game(const GameOptions& options, std::shared_ptr<GameClock> clock, EventLog& events)
    : options_(options),
      clock_(std::move(clock)),
      events_(events),
      renderer_(Layout(options.width, options.height)),
      drop_chance_(mix_seed(options.seed, 0xD809)),
      next_pid_(4100 + static_cast<int>(options.seed % 800)) {
  if (!clock_) throw std::invalid_argument("game needs a clock");
  if (options.drop_loss < 0 || options.drop_loss > 1) {
    throw std::invalid_argument("drop loss must be between 0 and 1");
  }
  state_.resources = options.resources;
  state_.capacity = options.capacity;
  state_.battle_time = options.battle_time;
  state_.wall_price_gold = options.wall_price_gold;
  state_.wall_price_elixir = options.wall_price_elixir;
  state_.walls_at_level = options.walls_at_level;
  // A given count is capped at 3; a negative one lets the seed pick, so the same seed puts the
  // wall row in the same place.
  int swipes = options.wall_row_swipes >= 0
                   ? std::min(options.wall_row_swipes, 3)
                   : static_cast<int>(SeededRandom(mix_seed(options.seed, 0x3A11)).between(0, 3));
  state_.wall_row = wall_row_for_swipes(layout(), swipes);
  // This start skips the loading screen and writes no launch event.
  if (options.start_running) {
    state_.running = true;
    state_.pid = next_pid_++;
    state_.screen = Screen::home;
  }
}

// Adds the game time to the fields, read afresh here, so it can be slightly later than the
// caller's now.
void Game::emit(const std::string& type, nlohmann::json fields) {
  fields["game_t"] = clock_->now();
  events_.emit(type, std::move(fields));
}

void Game::go(Screen screen) {
  // Going to the current screen is no change and leaves no event.
  if (screen == state_.screen) return;
  emit("screen", {{"screen", screen_name(screen)}, {"from", screen_name(state_.screen)}});
  state_.screen = screen;
}

void Game::tick(double now) {
  if (!state_.running) return;
  if (state_.screen == Screen::loading && now >= state_.loading_until) {
    emit("game_loaded", {{"pid", state_.pid}});
    go(Screen::home);
  }
  if (state_.screen == Screen::searching && now >= state_.searching_until) {
    show_next_opponent(now);
  }
  // The confirmation dialog counts as fighting, so opening it does not stop the timer. A battle
  // started at 10 with a limit of 180 ends at the first tick at or after 190; one not yet started
  // has no limit.
  bool fighting = state_.screen == Screen::battle || state_.screen == Screen::end_confirm;
  if (fighting && state_.battle && state_.battle->started &&
      now - state_.battle->started_at >= state_.battle_time) {
    finish_battle("timeout");
  }
}

void Game::show_next_opponent(double) {
  Opponent o = make_opponent(options_.seed, ++state_.opponents_shown);
  // The battle must be in place before the screen changes, because the battle screen's taps read
  // it without checking.
  state_.battle = start_battle(o, options_.troop_count);
  emit("opponent", {{"index", o.index},
                    {"loot", loot_json(o.loot)},
                    {"separator", o.lettering.comma ? "comma" : "thin_space"}});
  go(Screen::battle);
}

// Needs a battle in state_. Credits the loot, stores the result and drops the battle; a crash uses
// it too, but picks its own next screen.
void Game::finish_battle(const std::string& reason) {
  BattleState& b = *state_.battle;
  ResultState r;
  r.reason = reason;
  r.stars = b.stars();
  // The cast cuts the fraction off, so 49.9 is reported as 49.
  r.destruction = static_cast<int>(b.destruction());
  r.gained = b.started ? loot_won(b) : Resources{};
  // Loot above the capacity is lost: 5,900,000 plus 300,000 with room for 6,000,000 gives
  // 6,000,000. A balance already over a lowered capacity is cut as well.
  state_.resources.gold = std::min(state_.capacity.gold, state_.resources.gold + r.gained.gold);
  state_.resources.elixir =
      std::min(state_.capacity.elixir, state_.resources.elixir + r.gained.elixir);
  state_.resources.dark = std::min(state_.capacity.dark, state_.resources.dark + r.gained.dark);
  state_.result = r;
  emit("battle_ended", {{"opponent", b.opponent.index},
                        {"reason", reason},
                        {"begun", b.started},
                        {"destruction", r.destruction},
                        {"stars", r.stars},
                        {"gained", loot_json(r.gained)},
                        {"troops_kept", b.troops_kept},
                        {"heroes_kept", b.heroes_kept},
                        {"spells_kept", b.spells_kept},
                        {"drops_lost", b.drops_lost}});
  // b refers into this optional, so the event above must be written before the reset.
  state_.battle.reset();
  if (reason != "crash") go(Screen::result);
}

void Game::crash() {
  if (!state_.running) return;
  // Loot of a started battle is credited even in a crash; an opponent merely being viewed is
  // discarded without a result.
  if (state_.battle && state_.battle->started) finish_battle("crash");
  state_.battle.reset();
  state_.popup.reset();
  // Logged before the pid is cleared, so the event still names the process that died.
  emit("game_crashed", {{"pid", state_.pid}});
  state_.running = false;
  state_.pid = 0;
  go(Screen::launcher);
}

cv::Mat Game::frame() {
  std::lock_guard lock(mutex_);
  // One time serves both tick and drawing, so the picture matches the state just advanced.
  double now = clock_->now();
  tick(now);
  return renderer_.render(state_, now);
}

GameState Game::state() {
  std::lock_guard lock(mutex_);
  tick(clock_->now());
  return state_;
}

void Game::tap(int x, int y) {
  std::lock_guard lock(mutex_);
  double now = clock_->now();
  tick(now);
  const Layout& L = layout();
  const cv::Point p(x, y);
  const Screen screen = state_.screen;
  Hit hit{"none", nullptr};
  auto on = [&](const cv::Rect& r, const char* name, Action act) {
    // The first matching area wins, so where areas overlap the order of the calls decides.
    if (hit.act || !r.contains(p)) return;
    hit = {name, std::move(act)};
  };
  // A popup takes the tap whatever lies beneath it. The close button or a tap outside dismisses
  // it; a tap inside leaves it open.
  if (state_.running && state_.popup) {
    if (L.popup_close.contains(p)) {
      hit.name = "popup_close";
    } else if (!L.popup.contains(p)) {
      hit.name = "popup_outside";
    } else {
      hit.name = "popup";
    }
    emit("tap", {{"x", x}, {"y", y}, {"screen", screen_name(screen)}, {"hit", hit.name}});
    if (hit.name != "popup") {
      emit("popup_closed", {{"by", hit.name}});
      state_.popup.reset();
    }
    return;
  }
  switch (screen) {
    case Screen::launcher:
      on(L.game_icon, "game_icon", [this, now] { start_game(now); });
      break;
    case Screen::loading:
    case Screen::searching:
      break;
    case Screen::home:
      on(L.saldir_ana, "saldir_ana", [this] { go(Screen::match_menu); });
      on(L.guclendir, "guclendir", [this] {
        state_.list_scroll = 0;
        go(Screen::upgrade_list);
      });
      break;
    case Screen::match_menu:
      on(L.eslesme_bul, "eslesme_bul", [this] { go(Screen::army); });
      on(L.menu_close, "close", [this] { go(Screen::home); });
      break;
    case Screen::army:
      on(L.saldir_rakip, "saldir_rakip", [this, now] {
        state_.searching_until = now + options_.search_time;
        go(Screen::searching);
      });
      on(L.army_close, "close", [this] { go(Screen::match_menu); });
      break;
    case Screen::battle:
      hit = tap_battle(p, now);
      break;
    case Screen::end_confirm:
      on(L.tamam_onay, "tamam_onay", [this] {
        // The reason comes from the button name that tap_battle stored when it opened this dialog.
        finish_battle(end_button_pressed_ == "teslim_ol" ? "surrender" : "end_battle");
      });
      on(L.end_cancel, "cancel", [this] { go(Screen::battle); });
      break;
    case Screen::result:
      on(L.tamam, "tamam", [this] { go(Screen::summary); });
      break;
    case Screen::summary:
      on(L.eve_don, "eve_don", [this] { go(Screen::home); });
      break;
    case Screen::upgrade_list:
    case Screen::wall_selected:
    case Screen::wall_dialog:
    case Screen::wall_confirm:
      hit = tap_walls(p, now);
      break;
  }
  // Logged before the action runs, so the tap comes ahead of the events it causes and carries the
  // screen it landed on.
  emit("tap", {{"x", x}, {"y", y}, {"screen", screen_name(screen)}, {"hit", hit.name}});
  if (hit.act) hit.act();
}

void Game::swipe(int x1, int y1, int x2, int y2, int duration_ms) {
  std::lock_guard lock(mutex_);
  tick(clock_->now());
  nlohmann::json fields = {{"x1", x1}, {"y1", y1},          {"x2", x2},
                           {"y2", y2}, {"ms", duration_ms}, {"screen", screen_name(state_.screen)}};
  if (state_.running && !state_.popup && state_.screen == Screen::upgrade_list &&
      layout().list_view.contains({x1, y1})) {
    int rows = static_cast<int>(upgrade_rows(state_.wall_row, state_.wall_level).size());
    // Dragging up scrolls down: from y 600 to 400 adds 200, held between 0 and the list's end.
    // Only the start point has to lie in the list.
    state_.list_scroll =
        std::clamp(state_.list_scroll + (y1 - y2), 0, max_list_scroll(layout(), rows));
    fields["scroll"] = state_.list_scroll;
  }
  emit("swipe", fields);
}

std::optional<int> Game::pid_of(const std::string& package) {
  std::lock_guard lock(mutex_);
  // No tick is needed, since time alone changes neither running nor the pid.
  if (package != GAME_PACKAGE || !state_.running) return std::nullopt;
  return state_.pid;
}

void Game::launch(const std::string& package) {
  std::lock_guard lock(mutex_);
  if (package != GAME_PACKAGE) return;
  if (state_.running) {
    emit("launch", {{"pid", state_.pid}, {"already_running", true}});
    return;
  }
  start_game(clock_->now());
}

void Game::start_game(double now) {
  if (state_.running) return;
  state_.running = true;
  state_.pid = next_pid_++;
  state_.loading_until = now + options_.load_time;
  emit("launch", {{"pid", state_.pid}, {"already_running", false}});
  go(Screen::loading);
  // With a load time of 0 this reaches the home screen within the same call.
  tick(now);
}

}  // namespace devsim::game
