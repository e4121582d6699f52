#pragma once
// A scripted game behind the fake ADB device: screens built from template images pasted at
// known places, taps that move between screens, unit cards whose counts fall with each drop,
// and an OCR stand-in that reads what the current screen shows.
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "bot_engine_adb/screen/number_reading.h"
#include "bot_engine_adb/screen/ocr.h"
#include "tests/support/fake_adb_client.h"
#include "tests/support/fake_clock.h"

namespace ravelin::testing {

enum class UnitKind { troop, spell, hero };

struct FakeUnit {
  std::string name;
  UnitKind kind = UnitKind::troop;
  int count = 1;                          // what the army holds
  std::optional<std::string> count_text;  // what the card's count reads as; absent: the count
  int lost_drops = 0;                     // the first drops that the game does not take
  bool endless = false;                   // the card never runs out
  bool in_bar = true;                     // false: its template exists, its card is not shown
  int hidden_captures = 0;                // captures of the battle screen that miss the card

  FakeUnit shown_as(std::string text) const {
    FakeUnit u = *this;
    u.count_text = std::move(text);
    return u;
  }
  FakeUnit losing(int drops) const {
    FakeUnit u = *this;
    u.lost_drops = drops;
    return u;
  }
  FakeUnit never_running_out() const {
    FakeUnit u = *this;
    u.endless = true;
    return u;
  }
  FakeUnit off_the_bar() const {
    FakeUnit u = *this;
    u.in_bar = false;
    return u;
  }
  FakeUnit hidden_for(int captures) const {
    FakeUnit u = *this;
    u.hidden_captures = captures;
    return u;
  }
};

inline FakeUnit troop(std::string name, int count) {
  FakeUnit u;
  u.name = std::move(name);
  u.count = count;
  return u;
}
inline FakeUnit spell(std::string name, int count) {
  FakeUnit u = troop(std::move(name), count);
  u.kind = UnitKind::spell;
  return u;
}
inline FakeUnit hero(std::string name) {
  FakeUnit u = troop(std::move(name), 1);
  u.kind = UnitKind::hero;
  return u;
}

// One tap as the game saw it: where, when (virtual time) and what it hit.
struct GameTap {
  cv::Point point;
  double time = 0;
  std::string hit;  // a button name, "card:NAME", "drop", "ability:NAME" or "nothing"
};

namespace screen {
inline constexpr const char* home = "home";
inline constexpr const char* match = "match";
inline constexpr const char* army = "army";
inline constexpr const char* battle = "battle";  // opponent preview and battle alike
inline constexpr const char* confirm = "confirm";
inline constexpr const char* result = "result";
inline constexpr const char* back_home = "back_home";
inline constexpr const char* loading = "loading";
}  // namespace screen

class FakeGame final : public OcrReader {
 public:
  static constexpr const char* PACKAGE = "com.supercell.clashofclans";
  inline static const cv::Size BUTTON_SIZE{140, 60};
  inline static const cv::Size CARD_SIZE{90, 110};

  // Writes every button template into `images_dir` and takes over the device's hook.
  FakeGame(std::shared_ptr<FakeAdbState> device, std::string serial,
           std::shared_ptr<FakeClock> clock, std::filesystem::path images_dir,
           cv::Size screen_size = {1600, 900});

  // Writes the unit's card template into its folder and puts the card into the next slot of
  // the battle screen's card bar.
  void add_unit(FakeUnit unit);

  // --- what the test sets -------------------------------------------------------------------
  std::string current_screen = screen::home;
  std::vector<Loot> opponents;  // shown in turn; the last one repeats
  bool app_running = true;
  int launches_until_running = 1;  // "monkey" launches that it takes for the game to come up
  // Buttons hidden for the first N captures of their screen, or for good (a large N).
  std::map<std::string, int> hidden_captures;
  bool surrender_only = false;  // the battle screen shows "teslim_ol" instead of "savasi_bitir"
  std::function<void(const GameTap&)> on_tap;          // after the tap was handled
  std::function<void(const std::string&)> on_capture;  // with the screen about to be captured
  std::function<void(const AdbCall&)> on_device_call;  // before the game sees any device call

  // --- what happened ------------------------------------------------------------------------
  const std::vector<GameTap>& taps() const { return taps_; }
  std::vector<cv::Point> tap_points(const std::string& hit = "") const;
  const FakeUnit& unit(const std::string& name) const { return units_.at(name).unit; }
  int deployed(const std::string& name) const { return units_.at(name).deployed; }
  bool hero_placed(const std::string& name) const { return units_.at(name).placed; }
  std::optional<double> ability_time(const std::string& name) const {
    return units_.at(name).ability_time;
  }
  std::size_t opponent_index() const { return opponent_; }
  int launches() const { return launches_; }
  int battles_ended() const { return battles_ended_; }
  std::vector<std::string> screens_captured() const { return screens_captured_; }

  cv::Point button_centre(const std::string& name) const;
  cv::Point card_centre(const std::string& name) const { return units_.at(name).centre; }

  // --- OCR ----------------------------------------------------------------------------------
  std::string digits(const cv::Mat& image) override;
  std::string text(const cv::Mat& image) override;
  std::vector<OcrWord> words(const cv::Mat& image) override;

 private:
  struct Button {
    std::string name;
    std::string screen;
    cv::Point centre;
    std::string next_screen;
  };
  struct UnitState {
    FakeUnit unit;
    cv::Point centre;
    int deployed = 0;
    bool placed = false;  // heroes
    std::optional<double> ability_time;
  };

  void on_call(const AdbCall& call);
  void capture();
  void tap(cv::Point point);
  void drop(GameTap& record);
  void shell(const std::string& command);
  void show(const std::string& screen_name);
  bool button_shown(const Button& button) const;
  bool card_shown(const UnitState& state) const;
  cv::Mat render() const;

  std::shared_ptr<FakeAdbState> device_;
  std::string serial_;
  std::shared_ptr<FakeClock> clock_;
  std::filesystem::path images_dir_;
  cv::Size size_;
  cv::Mat background_;
  std::map<std::string, cv::Mat> templates_;
  std::vector<Button> buttons_;
  std::map<std::string, UnitState> units_;
  std::vector<std::string> unit_order_;
  std::string selected_;
  bool battle_started_ = false;
  bool warning_shown_ = false;
  std::size_t opponent_ = 0;
  int loot_reads_ = 0;
  int launches_ = 0;
  int battles_ended_ = 0;
  std::vector<GameTap> taps_;
  std::vector<std::string> screens_captured_;
};

}  // namespace ravelin::testing
