/*
 * Finds buttons on a given screenshot and taps the screen for the bot. find_button() resolves a
 * name to a file, reads it and compares the best match with a threshold; the point it returns can
 * go straight to click(). It takes no screenshot itself, so callers must pass a fresh one after
 * anything that changes the screen.
 */
#include "bot_engine_adb/ravelin_adb.h"
#include "bot_engine_adb/screen/text.h"

namespace ravelin {

cv::Mat RavelinAdb::take_screenshot() { return bridge->screenshot(); }

std::optional<std::filesystem::path> RavelinAdb::_template_path(const std::string& name) const {
  return find_template_file(folders_, name);
}

std::optional<cv::Point> RavelinAdb::find_button(const cv::Mat& image,
                                                 const std::string& button_name, double threshold) {
  const std::optional<std::filesystem::path> path = _template_path(button_name);
  if (!path) {
    // The top folder's candidate is named, though every folder was searched.
    log("⚠️ Şablon eksik: " +
        path_to_utf8(template_candidate(folders_.IMAGES_DIR, button_name)));
    return std::nullopt;
  }
  const cv::Mat templ = template_files_.read(*path);
  if (templ.empty()) return std::nullopt;  // an unreadable file counts as "not on screen"
  const TemplateHit hit = locate_template(image, templ);
  // A score equal to the threshold counts as found.
  if (hit.score >= threshold) return hit.centre;
  return std::nullopt;
}

std::optional<cv::Point> RavelinAdb::find_button(const cv::Mat& image,
                                                 const NeededTemplate& button) {
  return find_button(image, button.name, button.threshold);
}

void RavelinAdb::click(int x, int y, bool fast) {
  bridge->tap(x, y);
  // The caller is blocked for 25 to 40 ms after a fast tap and for 100 to 200 ms otherwise.
  const double pause = fast ? random_->uniform_real(0.025, 0.04) : random_->uniform_real(0.1, 0.2);
  clock_->sleep_for(Seconds(pause));
}

}  // namespace ravelin
