/*
 * Plays the game from the device's side: one hook receives the device calls and turns captures
 * into rendered frames, taps into state changes and shell commands into launches and process
 * answers. Drawing and tapping ask the same visibility checks, so a tap hits a button or card only
 * when the current state would draw it. The OCR answers come from that same state rather than from
 * pixels; of the image, only the width is used, to tell loot from unit counts.
 */
#include "tests/battle/fake_game.h"

#include <stdexcept>

#include <opencv2/imgproc.hpp>

#include "tests/support/template_files.h"

namespace ravelin::testing {
namespace {

constexpr const char* WARNING_TEXT = "Farklı birim seç";

// Width of the prepared crop that number OCR gets for a ratio box column: scaled by 3, with a
// 20 px border on each side.
int prepared_width(int frame_width, double x0, double x1) {
  // Each edge is cut to a whole pixel before subtracting, because digits() compares the result
  // with the image width for equality. At a frame width of 1600, the column 0.25 to 0.5 gives 3 *
  // (800 - 400) + 40 = 1240.
  const int left = static_cast<int>(x0 * frame_width);
  const int right = static_cast<int>(x1 * frame_width);
  return 3 * (right - left) + 40;
}

const char* folder_of(UnitKind kind) {
  switch (kind) {
    case UnitKind::troop:
      return "askerler";
    case UnitKind::spell:
      return "buyuler";
    case UnitKind::hero:
      return "kahramanlar";
  }
  return "askerler";
}

}  // namespace

FakeGame::FakeGame(std::shared_ptr<FakeAdbState> device, std::string serial,
                   std::shared_ptr<FakeClock> clock, std::filesystem::path images_dir,
                   cv::Size screen_size)
    : device_(std::move(device)),
      serial_(std::move(serial)),
      clock_(std::move(clock)),
      images_dir_(std::move(images_dir)),
      size_(screen_size),
      background_(pattern(screen_size, 7)) {
  // Placed by fractions of the screen, so every screen size keeps them apart and inside.
  auto at = [this](double fx, double fy) {
    return cv::Point(static_cast<int>(fx * size_.width), static_cast<int>(fy * size_.height));
  };
  // "savasi_bitir" and "teslim_ol" share one place, and surrender_only decides which of them is
  // shown. The next screen listed for "ileri" is not used: tap() moves to another opponent
  // instead.
  buttons_ = {
      {"saldir_ana", screen::home, at(0.1, 0.89), screen::match},
      {"eslesme_bul", screen::match, at(0.19, 0.78), screen::army},
      {"saldir_rakip", screen::army, at(0.875, 0.89), screen::battle},
      {"ileri", screen::battle, at(0.9, 0.62), screen::battle},
      {"savasi_bitir", screen::battle, at(0.1, 0.6), screen::confirm},
      {"teslim_ol", screen::battle, at(0.1, 0.6), screen::confirm},
      {"tamam_onay", screen::confirm, at(0.6, 0.67), screen::result},
      {"tamam", screen::result, at(0.5, 0.87), screen::back_home},
      {"eve_don", screen::back_home, at(0.5, 0.9), screen::home},
  };
  std::uint32_t seed = 100;
  // One picture per name. Buttons take seeds from 100 up, cards from 500 up and the background 7,
  // which keeps the patterns apart for template matching.
  for (const Button& button : buttons_) {
    if (templates_.count(button.name) != 0U) continue;
    templates_[button.name] = pattern(BUTTON_SIZE, seed++);
    write_template(images_dir_, button.name, templates_[button.name]);
  }
  device_->set_hook([this](const AdbCall& call) { on_call(call); });
}

// Card centres lie 100 px apart for cards 90 px wide: slot 2 on 1600x900 is at (300, 830), and
// slot 15 would reach past the right edge. Adding a name again replaces its template and state and
// moves the card to a fresh slot, because unit_order_ keeps the earlier entry.
void FakeGame::add_unit(FakeUnit unit) {
  const auto slot = static_cast<int>(unit_order_.size());
  const cv::Mat card = pattern(CARD_SIZE, 500 + static_cast<std::uint32_t>(slot));
  templates_[unit.name] = card;
  write_template(images_dir_ / folder_of(unit.kind), unit.name, card);
  UnitState state;
  state.centre = {100 + 100 * slot, size_.height - 70};
  state.unit = std::move(unit);
  unit_order_.push_back(state.unit.name);
  units_[state.unit.name] = std::move(state);
}

std::vector<cv::Point> FakeGame::tap_points(const std::string& hit) const {
  std::vector<cv::Point> points;
  for (const GameTap& t : taps_)
    if (hit.empty() || t.hit == hit) points.push_back(t.point);
  return points;
}

cv::Point FakeGame::button_centre(const std::string& name) const {
  for (const Button& b : buttons_)
    if (b.name == name) return b.centre;
  throw std::invalid_argument("no button " + name);
}

void FakeGame::on_call(const AdbCall& call) {
  // Runs first, so a change the test makes here already holds for this very call.
  if (on_device_call) on_device_call(call);
  switch (call.op) {
    case AdbOp::screencap:
      capture();
      break;
    case AdbOp::tap:
      tap({call.x, call.y});
      break;
    case AdbOp::shell:
      shell(call.command);
      break;
    default:
      break;
  }
}

bool FakeGame::button_shown(const Button& button) const {
  if (button.screen != current_screen) return false;
  if (auto it = hidden_captures.find(button.name); it != hidden_captures.end() && it->second > 0)
    return false;
  if (button.name == "ileri") return !battle_started_;
  if (button.name == "savasi_bitir") return !surrender_only;
  if (button.name == "teslim_ol") return surrender_only;
  return true;
}

bool FakeGame::card_shown(const UnitState& state) const {
  if (current_screen != screen::battle || !state.unit.in_bar) return false;
  if (state.unit.hidden_captures > 0) return false;
  // A hero's card stays after placing, since a later tap on it fires the ability; other cards
  // vanish at count 0 unless endless.
  return state.unit.kind == UnitKind::hero || state.unit.endless || state.unit.count > 0;
}

cv::Mat FakeGame::render() const {
  cv::Mat frame = background_.clone();
  for (const Button& button : buttons_) {
    if (button_shown(button))
      templates_.at(button.name).copyTo(frame(rect_around(button.centre, BUTTON_SIZE)));
  }
  for (const auto& [name, state] : units_) {
    if (card_shown(state)) templates_.at(name).copyTo(frame(rect_around(state.centre, CARD_SIZE)));
  }
  cv::Mat rgb;
  cv::cvtColor(frame, rgb, cv::COLOR_BGR2RGB);
  return rgb;
}

void FakeGame::capture() {
  if (on_capture) on_capture(current_screen);
  screens_captured_.push_back(current_screen);
  device_->set_frame(serial_, render());
  // What this capture missed counts as one of its hidden captures.
  for (auto& [name, left] : hidden_captures) {
    // Counted after rendering: with 2, two captures of the button's screen miss it and the third
    // shows it. Captures of other screens do not use the number up.
    for (const Button& b : buttons_)
      if (b.name == name && b.screen == current_screen && left > 0) {
        --left;
        break;
      }
  }
  if (current_screen == screen::battle) {
    for (auto& [name, state] : units_)
      if (state.unit.hidden_captures > 0) --state.unit.hidden_captures;
  }
}

void FakeGame::show(const std::string& screen_name) {
  current_screen = screen_name;
  // A battle starts with nothing selected, but unit counts, placed heroes and the opponent index
  // carry over from the one before.
  if (screen_name == screen::battle) {
    battle_started_ = false;
    warning_shown_ = false;
    selected_.clear();
  }
}

void FakeGame::tap(cv::Point point) {
  GameTap record{point, clock_->elapsed(), "nothing"};
  // Taps hit what the last capture showed; the state has not changed since.
  bool handled = false;
  for (const Button& button : buttons_) {
    if (!button_shown(button) || !rect_around(button.centre, BUTTON_SIZE).contains(point)) continue;
    record.hit = button.name;
    if (button.name == "ileri") {
      if (opponent_ + 1 < opponents.size()) ++opponent_;
    } else {
      if (button.screen == screen::battle) ++battles_ended_;
      show(button.next_screen);
    }
    handled = true;
    // One tap, one hit: going on would test the same point against the buttons of the screen just
    // opened.
    break;
  }
  if (!handled && current_screen == screen::battle) {
    for (auto& [name, state] : units_) {
      if (!card_shown(state) || !rect_around(state.centre, CARD_SIZE).contains(point)) continue;
      if (state.unit.kind == UnitKind::hero && state.placed) {
        record.hit = "ability:" + name;
        state.ability_time = clock_->elapsed();
      } else {
        record.hit = "card:" + name;
        selected_ = name;
        warning_shown_ = false;
      }
      handled = true;
      break;
    }
    if (!handled) drop(record);
  }
  taps_.push_back(record);
  if (on_tap) on_tap(record);
}

// Lost drops are used up before the count: 2 units with 1 lost drop deploy on the second and third
// drop, and the fourth raises the warning. Without a selected card the tap is recorded, but the
// battle does not start.
void FakeGame::drop(GameTap& record) {
  record.hit = "drop";
  if (selected_.empty()) return;
  UnitState& state = units_.at(selected_);
  battle_started_ = true;
  if (state.unit.kind == UnitKind::hero) {
    if (!state.placed) {
      state.placed = true;
      ++state.deployed;
    }
    return;
  }
  if (state.unit.lost_drops > 0) {
    --state.unit.lost_drops;
    return;
  }
  if (state.unit.endless || state.unit.count > 0) {
    if (!state.unit.endless) --state.unit.count;
    ++state.deployed;
    return;
  }
  warning_shown_ = true;  // a used-up unit cannot be dropped
}

// With launches_until_running at 3, two launches change nothing and the third brings up the home
// screen. The pidof answer is renewed on each shell command, so it follows app_running even when a
// test sets that directly.
void FakeGame::shell(const std::string& command) {
  const std::string pidof = std::string("pidof ") + PACKAGE;
  if (command.rfind("monkey -p " + std::string(PACKAGE), 0) == 0) {
    ++launches_;
    if (launches_ >= launches_until_running) {
      app_running = true;
      show(screen::home);
    }
  }
  device_->set_shell_output(serial_, pidof, app_running ? "4242\n" : "");
}

std::string FakeGame::digits(const cv::Mat& image) {
  const int loot_width = prepared_width(size_.width, 0.0344, 0.195);
  const int widened_width = prepared_width(size_.width, 0.0344, 0.195 + 0.03);
  // If the reader's box, scale or border changed, these widths would no longer match and a loot
  // read would fall through to the unit count below.
  if (image.cols == loot_width || image.cols == widened_width) {
    // Gold, elixir and dark are read in turn; a widened read repeats the last one.
    if (image.cols == loot_width) ++loot_reads_;
    const Loot& loot = opponents.at(std::min(opponent_, opponents.size() - 1));
    const std::int64_t values[] = {loot.gold, loot.elixir, loot.dark};
    // Plain reads 1, 2 and 3 give gold, elixir and dark, read 4 gold again. A widened read leaves
    // the counter alone, so it needs a plain read before it.
    return std::to_string(values[(loot_reads_ - 1) % 3]);
  }
  if (selected_.empty()) return "";
  const FakeUnit& unit = units_.at(selected_).unit;
  return unit.count_text ? *unit.count_text : std::to_string(unit.count);
}

std::string FakeGame::text(const cv::Mat&) { return warning_shown_ ? WARNING_TEXT : ""; }

std::vector<OcrWord> FakeGame::words(const cv::Mat&) { return {}; }

}  // namespace ravelin::testing
