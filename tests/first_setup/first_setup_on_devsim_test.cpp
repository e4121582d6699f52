// From an empty program folder to two battles, with the capture tool alone: the simulated game
// walked screen by screen as a user would (each tap where the button is seen), every needed
// button and the unit cards cut with the scripted form (the rectangles where devsim's own
// exported pictures sit, as a user's eyes would find them), drop points recorded; then
// ravelin-headless plays two battles with those files, and the troops land at those points.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <opencv2/core.hpp>

#include "adb_bridge/adb_bridge.h"
#include "bot_engine_adb/required_templates.h"
#include "bot_engine_adb/template_catalogue.h"
#include "tests/headless/game_on_devsim.h"
#include "tests/support/capture_tool_run.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_folder.h"

namespace ravelin::capture {
namespace {

using namespace std::chrono_literals;
using ravelin::testing::GameOnDevsim;
using ravelin::testing::ProcessResult;
using ravelin::testing::RunOptions;
using ravelin::testing::TempFolder;

constexpr double SPEED = 4.0;
constexpr const char* UNIT_FOLDERS[] = {"askerler", "kahramanlar", "buyuler"};
// Places on the game's screen as drawn at 1600x900; the game scales its whole layout.
constexpr double DESIGN_WIDTH = 1600, DESIGN_HEIGHT = 900;
// Four drop points away from the red no-drop area in the middle of the field.
const std::vector<cv::Point> DESIGN_DROP_POINTS = {
    {250, 420}, {320, 300}, {1350, 420}, {1280, 300}};

std::string point_list(const std::vector<cv::Point>& points) {
  std::string text;
  for (const cv::Point p : points) {
    if (!text.empty()) text += ' ';
    text += std::to_string(p.x) + "," + std::to_string(p.y);
  }
  return text;
}

// The display's size: the user cuts every template on the device's own screen.
class FirstSetupTest : public ::testing::TestWithParam<cv::Size> {
 protected:
  FirstSetupTest()
      : game_(RAVELIN_DEVSIM_PATH, SPEED, folder_.path() / "eyes", GetParam().width,
              GetParam().height) {
    for (const cv::Point p : DESIGN_DROP_POINTS) drop_points_.push_back(on_screen(p.x, p.y));
    std::filesystem::create_directories(program());
    std::ofstream(program() / "config_adb.json") << nlohmann::json{
        {"serial", game_.devsim().serial()},
        {"thresholds", {{"gold", 0}, {"elixir", 0}, {"dark", 0}}},
        {"battle_time", {{"min", 5}, {"max", 6}}},
        {"repeat", 0}}.dump();
    bridge_ =
        std::make_unique<AdbBridge>(game_.devsim().serial(), "127.0.0.1", game_.server_port());
  }

  std::filesystem::path program() const { return folder_.path() / "program"; }
  static cv::Point on_screen(double x, double y) {
    return {static_cast<int>(std::lround(x * GetParam().width / DESIGN_WIDTH)),
            static_cast<int>(std::lround(y * GetParam().height / DESIGN_HEIGHT))};
  }
  // What the user sees, as devsim draws it: its exported pictures.
  std::filesystem::path seen(const std::string& name, const std::string& subfolder = "") const {
    return folder_.path() / "eyes" / "images_adb" / subfolder / (name + ".png");
  }
  std::filesystem::path cut_file(const std::string& name, const std::string& subfolder = "") const {
    return program() / "images_adb" / subfolder / (name + ".png");
  }

  ProcessResult tool(std::vector<std::string> args) {
    return ravelin::testing::run_capture_tool(RAVELIN_CAPTURE_TOOL_PATH, std::move(args), program(),
                                              game_.server_address());
  }

  // Where the picture sits once the screen shows it; none when it never does.
  std::optional<cv::Rect> wait_for(const std::filesystem::path& picture) {
    const cv::Mat templ = read_template(picture);
    // Once the walk is lost, every later screen would only be waited for in vain.
    if (templ.empty() || lost_) return std::nullopt;
    const auto deadline = std::chrono::steady_clock::now() + 90s;
    TemplateHit hit;
    while (std::chrono::steady_clock::now() < deadline) {
      hit = locate_template(bridge_->screenshot(), templ);
      if (hit.score >= 0.99)
        return cv::Rect(hit.centre.x - templ.cols / 2, hit.centre.y - templ.rows / 2, templ.cols,
                        templ.rows);
      std::this_thread::sleep_for(200ms);  // polling a real device, not one of our waits
    }
    ADD_FAILURE() << picture.stem().string() << " never shown (best " << hit.score << " at "
                  << hit.centre << ")";
    lost_ = true;
    return std::nullopt;
  }

  // Cut with the tool where the user sees it; the rectangle of the button on the screen.
  std::optional<cv::Rect> cut(const std::string& name, const std::string& subfolder = "") {
    const auto rect = wait_for(seen(name, subfolder));
    if (!rect) return std::nullopt;
    std::vector<std::string> args = {"template", name};
    if (!subfolder.empty()) args.push_back(subfolder);
    args.push_back("--rect");
    for (const int value : {rect->x, rect->y, rect->width, rect->height})
      args.push_back(std::to_string(value));
    const ProcessResult result = tool(args);
    EXPECT_EQ(result.exit_code, 0) << name << ": " << result.out << result.err;
    // Big enough and cut at the device's size; unique on its screen but for the wall dialog's
    // add and remove buttons, which differ only in their sign: each warns of the other.
    const bool alike = name == "duvar_ekle" || name == "duvar_cikar";
    EXPECT_EQ(result.out.find("⚠️") != std::string::npos, alike) << name << ": " << result.out;
    if (alike) {
      EXPECT_NE(result.out.find("⚠️ Bu parça ekranın başka bir yerinde de neredeyse aynı"),
                std::string::npos)
          << result.out;
    }
    cut_.push_back({name, subfolder});
    return rect;
  }

  void tap(cv::Point p) {
    bridge_->shell("input tap " + std::to_string(p.x) + " " + std::to_string(p.y));
  }
  void tap(const std::optional<cv::Rect>& rect) {
    ASSERT_TRUE(rect.has_value());
    tap(cv::Point(rect->x + rect->width / 2, rect->y + rect->height / 2));
  }
  void drop_troops(int count) {
    for (int i = 0; i < count; ++i) tap(drop_points_[static_cast<std::size_t>(i) % 4]);
  }

  bool screen_reached(const std::string& screen) {
    for (const nlohmann::json& e : game_.devsim().events("screen"))
      if (e.at("screen") == screen) return true;
    return false;
  }

  // The upgrade list's rows tapped from the top, a swipe between pages, until the wall's row
  // opens (its place in the list changes from game to game).
  bool open_wall_row() {
    constexpr int LIST_LEFT = 470, LIST_TOP = 190, LIST_HEIGHT = 640, ROW = 80;
    for (int page = 0; page < 5; ++page) {
      for (int y = LIST_TOP + ROW / 2; y < LIST_TOP + LIST_HEIGHT; y += ROW) {
        tap(on_screen(LIST_LEFT + 200, y));
        if (screen_reached("wall_selected")) return true;
      }
      const cv::Point from = on_screen(960, 700), to = on_screen(960, 400);
      bridge_->shell("input swipe " + std::to_string(from.x) + " " + std::to_string(from.y) + " " +
                     std::to_string(to.x) + " " + std::to_string(to.y) + " 300");
    }
    return false;
  }

  struct Cut {
    std::string name, subfolder;
  };

  TempFolder folder_;
  GameOnDevsim game_;
  std::unique_ptr<AdbBridge> bridge_;
  std::vector<cv::Point> drop_points_;
  std::vector<Cut> cut_;
  bool lost_ = false;
};

TEST_P(FirstSetupTest, TheToolsFilesAlonePlayTwoBattlesWithTheRecordedDropPoints) {
  // The wall upgrade's buttons: from home through the upgrade list to a paid wall.
  cut("saldir_ana");
  tap(cut("guclendir"));
  ASSERT_TRUE(open_wall_row()) << "no wall row in the upgrade list";
  tap(cut("daha_fazlasini_yukselt"));
  cut("duvar_ekle");
  cut("duvar_cikar");
  tap(cut("yukselt_iksir"));
  tap(cut("tamam_duvar"));

  // The attack cycle's buttons and the cards, in a battle played by hand.
  tap(wait_for(seen("saldir_ana")));
  tap(cut("eslesme_bul"));
  tap(cut("saldir_rakip"));
  cut("ileri");
  std::vector<std::optional<cv::Rect>> troop_cards;
  for (const std::string kind : UNIT_FOLDERS) {
    for (const std::string& name : _list_pngs(folder_.path() / "eyes" / "images_adb" / kind)) {
      const auto card = cut(name, kind);
      if (kind == "askerler") troop_cards.push_back(card);
    }
  }
  ASSERT_GE(troop_cards.size(), 2U);
  // The end button says "give up" once the battle has begun and "end" once a star is won:
  // half the base destroyed, more troops than one card holds.
  tap(troop_cards[0]);
  drop_troops(4);
  cut("teslim_ol");
  drop_troops(36);
  tap(troop_cards[1]);
  drop_troops(8);
  const auto end_button = cut("savasi_bitir");
  // The check on this screen takes the label not shown for the other one of the same button.
  const ProcessResult in_battle = tool({"check"});
  EXPECT_NE(in_battle.out.find("➖ teslim_ol: var, bu ekranda yerine savasi_bitir görünüyor"),
            std::string::npos)
      << in_battle.out;
  EXPECT_EQ(in_battle.out.find("❌ teslim_ol"), std::string::npos) << in_battle.out;
  tap(end_button);
  tap(cut("tamam_onay"));
  tap(cut("tamam"));
  tap(cut("eve_don"));
  ASSERT_TRUE(wait_for(seen("saldir_ana")).has_value()) << "not back home";
  ASSERT_FALSE(HasFailure()) << "the set-up walk failed";

  // Each file is the very picture the game shows: cut at its own place, at its own size.
  for (const Cut& c : cut_) {
    const cv::Mat mine = read_template(cut_file(c.name, c.subfolder));
    const cv::Mat game = read_template(seen(c.name, c.subfolder));
    ASSERT_EQ(mine.size(), game.size()) << c.name;
    EXPECT_EQ(cv::norm(mine, game, cv::NORM_INF), 0.0) << c.name;
  }

  const ProcessResult points = tool({"points", "deploy_points", "--set", point_list(drop_points_)});
  ASSERT_EQ(points.exit_code, 0) << points.out << points.err;
  const ProcessResult check = tool({"check"});
  EXPECT_EQ(check.exit_code, 0) << check.out << check.err;

  const std::size_t ended_by_hand = game_.devsim().events("battle_ended").size();
  const std::size_t drops_by_hand = game_.devsim().events("drop").size();
  const ProcessResult run = ravelin::testing::run_process(
      {RAVELIN_HEADLESS_PATH, "--folder", program().string(), "--server", game_.server_address(),
       "--battles", "2", "--time-scale", std::to_string(SPEED)},
      RunOptions().within(300s).merging_err());
  EXPECT_EQ(run.exit_code, 0);

  // Two battles, each begun by the bot's drops and ended through the end screens it was shown.
  const std::vector<nlohmann::json> ended = game_.devsim().events("battle_ended");
  ASSERT_EQ(ended.size(), ended_by_hand + 2) << run.out;
  for (std::size_t i = ended_by_hand; i < ended.size(); ++i) {
    EXPECT_TRUE(ended[i].at("begun").get<bool>()) << ended[i].dump();
    EXPECT_NE(ended[i].at("reason"), "timeout") << ended[i].dump();
  }
  std::size_t home_returns = 0;
  for (const nlohmann::json& tap : game_.devsim().events("tap"))
    home_returns += tap.value("hit", "") == "eve_don";
  EXPECT_EQ(home_returns, 3U);
  // The bot found each of the cut buttons in both battles, and no template was missing. (A
  // screen still changing may cost it a second look, so misses are not counted.)
  const struct {
    const char* line;
    std::size_t times;
  } seen_lines[] = {{"✅ Ana SALDIR! bulundu", 2},
                    {"✅ Eşleşme Bul bulundu!", 2},
                    {"✅ SALDIR! bulundu", 2},
                    {"⏹ ", 2},
                    {"✅ Bitirme onayı tıklandı", 2},
                    {"✅ Tamam tıklandı", 2},
                    {"🏠 Eve Dön tıklandı", 2},
                    {"⚠️ Şablon eksik", 0},
                    {"❌", 0}};
  for (const auto& [line, times] : seen_lines) {
    std::size_t found = 0;
    for (std::size_t at = run.out.find(line); at != std::string::npos;
         at = run.out.find(line, at + 1))
      ++found;
    EXPECT_EQ(found, times) << line;
  }

  // Every troop the bot dropped landed at a recorded point (the bridge's jitter is 5 px), and
  // every point had troops.
  const std::vector<nlohmann::json> drops = game_.devsim().events("drop");
  std::set<std::size_t> used;
  for (std::size_t i = drops_by_hand; i < drops.size(); ++i) {
    if (drops[i].at("kind") != "troop") continue;
    const cv::Point at(drops[i].at("x").get<int>(), drops[i].at("y").get<int>());
    const auto near = std::find_if(drop_points_.begin(), drop_points_.end(), [&](cv::Point p) {
      return std::abs(at.x - p.x) <= 5 && std::abs(at.y - p.y) <= 5;
    });
    EXPECT_NE(near, drop_points_.end()) << drops[i].dump();
    if (near != drop_points_.end())
      used.insert(static_cast<std::size_t>(near - drop_points_.begin()));
  }
  EXPECT_EQ(used.size(), drop_points_.size());
  if (HasFailure() || std::getenv("RAVELIN_SHOW_LOG") != nullptr) std::cout << run.out;
}

INSTANTIATE_TEST_SUITE_P(Displays, FirstSetupTest,
                         ::testing::Values(cv::Size(1600, 900), cv::Size(1280, 720)),
                         [](const ::testing::TestParamInfo<cv::Size>& display) {
                           return std::to_string(display.param.width) + "x" +
                                  std::to_string(display.param.height);
                         });

}  // namespace
}  // namespace ravelin::capture
