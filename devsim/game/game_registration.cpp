// Puts the game on the device as the app "game", and adds the "export-templates" command.
#include <stdexcept>
#include <string>

#include "devsim/app_factory.h"
#include "devsim/game/game.h"
#include "devsim/game/template_export.h"
#include "devsim/options.h"
#include "devsim/subcommands.h"

namespace devsim::game {
namespace {

// Besides seconds, this parser serves every numeric app option here, counts and fractions
// included. A refusal throws std::invalid_argument naming the option, its range and the text
// given.
double seconds_setting(const std::string& key, const std::string& text, double lo, double hi) {
  std::size_t used = 0;
  double v = 0;
  try {
    v = std::stod(text, &used);
  } catch (const std::exception&) {
    // Text with no number, or one too large for a double, joins the error path below, so the
    // message names the option.
    used = 0;
  }
  // The whole text must be the number: "5s" parses as 5 but uses 1 of 2 characters, so it is
  // refused. The range test is negated so that NaN, which fails both comparisons, is refused too.
  if (used == 0 || used != text.size() || !(v >= lo && v <= hi)) {
    throw std::invalid_argument("app option " + key + " needs a number from " + std::to_string(lo) +
                                " to " + std::to_string(hi) + ", got '" + text + "'");
  }
  return v;
}

long long amount_setting(const std::string& key, const std::string& text) {
  // The cast drops the fraction, so 1500.9 becomes 1500. A double holds whole numbers exactly well
  // past the 1e12 limit.
  return static_cast<long long>(seconds_setting(key, text, 0, 1e12));
}

GameOptions game_options(const AppOptions& app) {
  GameOptions o;
  o.width = app.width;
  o.height = app.height;
  o.seed = app.seed;
  o.speed = app.speed;
  // Options not given keep their GameOptions defaults, and an unknown key throws instead of being
  // skipped.
  for (const auto& [key, value] : app.settings) {
    if (key == "drop-loss") {
      o.drop_loss = seconds_setting(key, value, 0, 1);
    } else if (key == "load-time") {
      o.load_time = seconds_setting(key, value, 0, 3600);
    } else if (key == "search-time") {
      o.search_time = seconds_setting(key, value, 0, 600);
    } else if (key == "battle-time") {
      o.battle_time = seconds_setting(key, value, 1, 3600);
    } else if (key == "troop-count") {
      o.troop_count = static_cast<int>(seconds_setting(key, value, 0, 999));
    } else if (key == "wall-row-swipes") {
      o.wall_row_swipes = static_cast<int>(seconds_setting(key, value, 0, 3));
    } else if (key == "running") {
      // A number is needed here, not a word: 0 is off and anything above it, up to 1, is on.
      o.start_running = seconds_setting(key, value, 0, 1) > 0;
    } else if (key == "gold") {
      o.resources.gold = amount_setting(key, value);
    } else if (key == "elixir") {
      o.resources.elixir = amount_setting(key, value);
    } else if (key == "dark") {
      o.resources.dark = amount_setting(key, value);
    } else if (key == "gold-capacity") {
      o.capacity.gold = amount_setting(key, value);
    } else if (key == "elixir-capacity") {
      o.capacity.elixir = amount_setting(key, value);
    } else if (key == "wall-price") {
      o.wall_price_gold = o.wall_price_elixir = amount_setting(key, value);
    } else {
      throw std::invalid_argument("the game has no option " + key);
    }
  }
  return o;
}

std::unique_ptr<SimApp> make_game_app(const AppOptions& app) {
  GameOptions o = game_options(app);
  // The clock gets the speed from the same options as the game. app.events is dereferenced
  // unchecked, so it must be set.
  return std::make_unique<Game>(o, std::make_shared<ScaledClock>(o.speed), *app.events);
}

int run_export_templates(const std::vector<std::string>& args) {
  std::string dir;
  ScreenSize size;
  OptionReader reader(args);
  while (!reader.done()) {
    std::string word = reader.next();
    if (word == "--size") {
      size = parse_screen_size(reader.value());
    } else if (reader.is_option(word) || !dir.empty()) {
      throw UsageError("unexpected argument " + word);
    } else {
      dir = word;
    }
  }
  if (dir.empty()) throw UsageError("missing DIR");
  export_templates(dir, size.width, size.height);
  return 0;
}

// These initialisers do the registering while the program's globals are set up, so this object
// file must be linked in although nothing refers to the constants.
const bool game_registered = register_app(GAME_APP, make_game_app);
const bool export_registered = register_subcommand(
    "export-templates", "export-templates DIR [--size WxH]", run_export_templates);

}  // namespace
}  // namespace devsim::game
