// Commands from the control socket and scenario files that concern the game.
#include <sstream>

#include "devsim/game/game.h"

namespace devsim::game {

namespace {

constexpr const char* DEFAULT_POPUP = "Klan Savaşları başlıyor!";

// Accepts whole numbers from 0 up. The 15 character limit keeps values well inside long long, and
// comparing used with the length rejects leftovers such as "12x".
bool parse_whole(const std::string& text, long long& out) {
  if (text.empty() || text.size() > 15) return false;
  std::size_t used = 0;
  try {
    out = std::stoll(text, &used);
  } catch (const std::exception&) {
    return false;
  }
  return used == text.size() && out >= 0;
}

}  // namespace

// Works on a copy, so a bad item leaves the target untouched: "gold=5 elixir=x" changes nothing.
// Keys not given keep their values, and an empty list returns false.
bool Game::set_amounts(const std::string& args, Resources& target) {
  Resources next = target;
  std::istringstream in(args);
  std::string item;
  bool any = false;
  while (in >> item) {
    auto eq = item.find('=');
    long long value = 0;
    if (eq == std::string::npos || !parse_whole(item.substr(eq + 1), value)) return false;
    std::string key = item.substr(0, eq);
    if (key == "gold") {
      next.gold = value;
    } else if (key == "elixir") {
      next.elixir = value;
    } else if (key == "dark") {
      next.dark = value;
    } else {
      return false;
    }
    any = true;
  }
  if (any) target = next;
  return any;
}

// Returns true when a command was carried out. A known command with bad arguments is logged and
// returns false; an unknown one returns false without an event.
bool Game::control(const std::string& line) {
  std::lock_guard lock(mutex_);
  tick(clock_->now());
  std::istringstream in(line);
  std::string command;
  in >> command;
  std::string rest;
  std::getline(in, rest);
  // If nothing but spaces follows, the search returns npos and the erase empties the string.
  rest.erase(0, rest.find_first_not_of(' '));
  auto reject = [&](const std::string& why) {
    emit("control_rejected", {{"line", line}, {"error", why}});
    return false;
  };
  if (command == "crash-game") {
    crash();
    return true;
  }
  if (command == "popup") {
    if (!state_.running) return reject("the game is not running");
    state_.popup = rest.empty() ? std::string(DEFAULT_POPUP) : rest;
    emit("popup_shown", {{"message", *state_.popup}, {"screen", screen_name(state_.screen)}});
    return true;
  }
  if (command == "resources" || command == "capacity") {
    Resources& target = command == "resources" ? state_.resources : state_.capacity;
    if (!set_amounts(rest, target)) return reject("expected gold=N elixir=N dark=N");
    emit(command, {{"gold", target.gold}, {"elixir", target.elixir}, {"dark", target.dark}});
    return true;
  }
  if (command == "drop-loss") {
    std::size_t used = 0;
    double share = -1;
    try {
      share = std::stod(rest, &used);
    } catch (const std::exception&) {
      used = 0;
    }
    // The whole text must be a number: "0.3x" stops after 3 of 4 characters and is rejected, as is
    // an empty argument.
    if (used == 0 || used != rest.size() || share < 0 || share > 1) {
      return reject("expected a share from 0 to 1");
    }
    // Takes effect from the next drop, since tap_battle's closure reads this option when it runs.
    options_.drop_loss = share;
    emit("drop_loss", {{"share", share}});
    return true;
  }
  return false;
}

}  // namespace devsim::game
