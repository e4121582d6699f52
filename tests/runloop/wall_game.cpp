#include "tests/runloop/wall_game.h"

#include <opencv2/imgproc.hpp>

#include "tests/support/template_files.h"

namespace ravelin::testing {
namespace {

const cv::Scalar WHITE_BGR(255, 255, 255);
const cv::Scalar ORANGE_BGR(40, 140, 255);
const cv::Scalar RED_BGR(0, 0, 230);

// The price text's place above a pay button, as the game draws it.
cv::Rect price_text(cv::Point button) { return {button.x - 61, button.y - 66, 118, 29}; }

}  // namespace

// The hook keeps a plain pointer to this object, so the game must stay alive and in place while
// the device can still call it.
WallGame::WallGame(std::shared_ptr<FakeAdbState> device, std::string serial,
                   std::filesystem::path images_dir, cv::Size screen_size)
    : device_(std::move(device)), serial_(std::move(serial)), size_(screen_size) {
  // Dark and low in contrast: no background pixel is white, orange or red.
  background_ = cv::Mat(size_, CV_8UC3);
  // A fixed seed gives the same background on every run; the fill's upper bound is exclusive, so
  // channels run from 0 to 89.
  cv::RNG rng(11);
  rng.fill(background_, cv::RNG::UNIFORM, 0, 90);
  std::uint32_t seed = 100;
  for (const char* name : {"saldir_ana", "guclendir", "daha_fazlasini_yukselt", "duvar_ekle",
                           "duvar_cikar", "yukselt_iksir", "tamam_duvar"}) {
    // Each button gets its own seed, so that no two share a pattern seed.
    templates_[name] = pattern(BUTTON_SIZE, seed++);
    write_template(images_dir, name, templates_[name]);
  }
  device_->set_hook([this](const AdbCall& call) { on_call(call); });
}

std::vector<std::string> WallGame::hits() const {
  std::vector<std::string> out;
  for (const WallTap& t : taps_) out.push_back(t.hit);
  return out;
}

void WallGame::on_call(const AdbCall& call) {
  switch (call.op) {
    case AdbOp::screencap:
      device_->set_frame(serial_, render());
      break;
    case AdbOp::tap:
      tap({call.x, call.y});
      break;
    case AdbOp::swipe:
      if (screen == WallScreen::list) ++swipes_;
      break;
    default:
      break;
  }
}

// With row_after_swipes at 2, the row is hidden after 0 and 1 swipes and shown from the second on.
// Both tap() and words() ask here, so the row can be hit exactly when it can be read.
bool WallGame::row_shown() const {
  return screen == WallScreen::list && row_after_swipes >= 0 && swipes_ >= row_after_swipes;
}

void WallGame::paste(cv::Mat& frame, const std::string& name, cv::Point centre) const {
  templates_.at(name).copyTo(frame(rect_around(centre, BUTTON_SIZE)));
}

cv::Mat WallGame::render() {
  cv::Mat frame = background_.clone();
  switch (screen) {
    case WallScreen::home:
      paste(frame, "saldir_ana", SALDIR_ANA);
      if (upgrade_button) paste(frame, "guclendir", GUCLENDIR);
      break;
    case WallScreen::more:
      paste(frame, "daha_fazlasini_yukselt", MORE);
      break;
    case WallScreen::dialog: {
      // Counted before the prices are asked for, so the first capture passes reading 1.
      ++dialog_captures_;
      if (add_button) paste(frame, "duvar_ekle", ADD);
      if (remove_button) paste(frame, "duvar_cikar", REMOVE);
      const bool gold = gold_ok(selected_, dialog_captures_);
      // No template marks the gold button, only this price band: for GOLD (662, 700) it starts at
      // (601, 634).
      cv::rectangle(frame, price_text(GOLD) & cv::Rect({}, size_), gold ? WHITE_BGR : ORANGE_BGR,
                    cv::FILLED);
      if (elixir_button) {
        paste(frame, "yukselt_iksir", ELIXIR);
        const bool elixir = elixir_ok(selected_, dialog_captures_);
        cv::rectangle(frame, price_text(ELIXIR), elixir ? WHITE_BGR : ORANGE_BGR, cv::FILLED);
      }
      break;
    }
    case WallScreen::paid:
      if (capacity_warning) cv::rectangle(frame, cv::Rect(400, 300, 300, 40), RED_BGR, cv::FILLED);
      if (confirm_button) paste(frame, "tamam_duvar", CONFIRM);
      break;
    case WallScreen::list:
    case WallScreen::elsewhere:
      break;
  }
  // Templates and colours are BGR, while the device is handed RGB.
  cv::Mat rgb;
  cv::cvtColor(frame, rgb, cv::COLOR_BGR2RGB);
  return rgb;
}

// Hits are judged on the screen as it was before the tap, and misses are recorded too, as
// "nothing". Paying does not ask gold_ok or elixir_ok: a tap on an orange price still pays.
void WallGame::tap(cv::Point point) {
  WallTap record{point, "nothing"};
  auto on = [&](cv::Point centre) { return rect_around(centre, BUTTON_SIZE).contains(point); };
  switch (screen) {
    case WallScreen::home:
      if (upgrade_button && on(GUCLENDIR)) {
        record.hit = "guclendir";
        screen = WallScreen::list;
      }
      break;
    case WallScreen::list:
      if (row_shown() && on(ROW)) {
        record.hit = "row";
        screen = more_button ? WallScreen::more : WallScreen::dialog;
      }
      break;
    case WallScreen::more:
      if (on(MORE)) {
        record.hit = "daha_fazlasini_yukselt";
        screen = WallScreen::dialog;
      }
      break;
    case WallScreen::dialog:
      if (add_button && on(ADD)) {
        record.hit = "duvar_ekle";
        ++selected_;
      } else if (remove_button && on(REMOVE)) {
        record.hit = "duvar_cikar";
        --selected_;
      } else if (on(GOLD)) {
        record.hit = "pay_gold";
        paid_with_ = "gold";
        screen = WallScreen::paid;
      } else if (elixir_button && on(ELIXIR)) {
        record.hit = "pay_elixir";
        paid_with_ = "elixir";
        screen = WallScreen::paid;
      }
      break;
    case WallScreen::paid:
      if (confirm_button && on(CONFIRM)) {
        record.hit = "tamam_duvar";
        confirmed_ = true;
        screen = WallScreen::elsewhere;
      }
      break;
    case WallScreen::elsewhere:
      break;
  }
  taps_.push_back(record);
}

std::string WallGame::text(const cv::Mat&) {
  ++text_reads_;
  return capacity_text;
}

std::vector<OcrWord> WallGame::words(const cv::Mat&) {
  std::vector<OcrWord> out{{"Binalar", 400, 200, 120, 30, 90}};
  // The box starts at (400, 300) and measures 120 by 30, so its centre is ROW (460, 315), where
  // tap() expects the hit.
  if (row_shown()) out.push_back({" Duvarlar: ", ROW.x - 60, ROW.y - 15, 120, 30, 90});
  return out;
}

}  // namespace ravelin::testing
