#pragma once
// A scripted village for the wall upgrade behind the fake ADB device: home screen, upgrade list
// (its wall row read by the OCR stand-in), wall dialog with price texts coloured by what the
// test says can be paid, and the screen after the pay tap.
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "bot_engine_adb/screen/ocr.h"
#include "tests/support/fake_adb_client.h"

namespace ravelin::testing {

enum class WallScreen { home, list, more, dialog, paid, elsewhere };

struct WallTap {
  cv::Point point;
  std::string hit;  // a button name, "row", "pay_gold", "pay_elixir" or "nothing"
};

class WallGame final : public OcrReader {
 public:
  inline static const cv::Size BUTTON_SIZE{100, 40};
  inline static const cv::Point SALDIR_ANA{160, 800};
  inline static const cv::Point GUCLENDIR{800, 800};
  inline static const cv::Point ROW{460, 315};
  inline static const cv::Point MORE{800, 600};
  inline static const cv::Point ADD{500, 700};
  inline static const cv::Point REMOVE{300, 700};
  inline static const cv::Point GOLD{662, 700};  // add + 162
  inline static const cv::Point ELIXIR{1100, 700};
  inline static const cv::Point CONFIRM{800, 500};

  // Writes the button templates into `images_dir` and takes over the device's hook.
  WallGame(std::shared_ptr<FakeAdbState> device, std::string serial,
           std::filesystem::path images_dir, cv::Size screen_size = {1600, 900});

  // --- what the test sets -------------------------------------------------------------------
  WallScreen screen = WallScreen::home;
  int row_after_swipes = 0;    // the wall row shows once this many swipes were made; -1: never
  bool upgrade_button = true;  // "guclendir" on the home screen
  bool add_button = true;      // "duvar_ekle" in the dialog
  bool more_button = false;    // "daha_fazlasini_yukselt" comes between row and dialog
  bool remove_button = true;   // "duvar_cikar"
  bool elixir_button = true;   // "yukselt_iksir"
  bool confirm_button = true;
  bool capacity_warning = false;  // red band after the pay tap
  std::string capacity_text = "Kapasiteyi aşıyor";
  // Whether a price reads white; `reading` counts the dialog's captures from 1, the one that
  // found its buttons included.
  std::function<bool(int selected, int reading)> gold_ok = [](int, int) { return true; };
  std::function<bool(int selected, int reading)> elixir_ok = [](int, int) { return false; };

  // --- what happened ------------------------------------------------------------------------
  const std::vector<WallTap>& taps() const { return taps_; }
  std::vector<std::string> hits() const;
  int selected() const { return selected_; }
  int swipes() const { return swipes_; }
  int dialog_readings() const { return dialog_captures_; }
  int text_reads() const { return text_reads_; }
  std::string paid_with() const { return paid_with_; }
  bool confirmed() const { return confirmed_; }

  // --- OCR ----------------------------------------------------------------------------------
  std::string digits(const cv::Mat&) override { return {}; }
  std::string text(const cv::Mat& image) override;
  std::vector<OcrWord> words(const cv::Mat& image) override;

 private:
  void on_call(const AdbCall& call);
  void tap(cv::Point point);
  cv::Mat render();
  void paste(cv::Mat& frame, const std::string& name, cv::Point centre) const;
  bool row_shown() const;

  std::shared_ptr<FakeAdbState> device_;
  std::string serial_;
  cv::Size size_;
  cv::Mat background_;
  std::map<std::string, cv::Mat> templates_;
  std::vector<WallTap> taps_;
  int selected_ = 0;
  int swipes_ = 0;
  int dialog_captures_ = 0;
  int text_reads_ = 0;
  std::string paid_with_;
  bool confirmed_ = false;
};

}  // namespace ravelin::testing
