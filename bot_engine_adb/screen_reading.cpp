/*
 * Turns frames into numbers and yes/no answers by handing the frame, a region and `ocr_` to free
 * functions, so the methods here add little but state. Reading a frame's loot changes no totals;
 * these and `battle_.loot` change once the loot is accepted.
 */
#include "bot_engine_adb/battle/loot_decision.h"
#include "bot_engine_adb/ravelin_adb.h"
#include "bot_engine_adb/remembered_reads.h"
#include "bot_engine_adb/screen/unit_count.h"
#include "bot_engine_adb/screen/warning_reading.h"

namespace ravelin {

cv::Mat RavelinAdb::_crop_ratio(const cv::Mat& image, const RatioBox& box) const {
  return crop_ratio(image, box);
}

cv::Mat RavelinAdb::_clean_mask(const cv::Mat& mask, double min_area) const {
  return clean_mask(mask, min_area);
}

std::int64_t RavelinAdb::_ocr_number(const cv::Mat& image) { return ocr_number(image, *ocr_); }

// A value's masks often come out pixel for pixel the same (no grey beside the white): each
// distinct picture is read once.
std::int64_t RavelinAdb::_read_loot_value(const cv::Mat& frame, const std::string& key) {
  RememberedReads reads(*ocr_);
  // `at` throws for a key that has no region, so a misspelt key cannot pass as a value of zero.
  return read_loot_value(frame, loot_region_ratio.at(key), reads);
}

Loot RavelinAdb::read_resources(const cv::Mat& frame) {
  Loot loot;
  loot.gold = _read_loot_value(frame, "gold");
  loot.elixir = _read_loot_value(frame, "elixir");
  loot.dark = _read_loot_value(frame, "dark");
  return loot;
}

bool RavelinAdb::check_loot(const cv::Mat& frame) {
  const Loot loot = read_resources(frame);
  log(loot_line(loot));
  const bool accepted = loot_accepted(loot, {gold_threshold, elixir_threshold, dark_threshold});
  // Each accepted call adds to the running totals, so accepting the same frame twice counts its
  // loot twice; a refused one leaves `battle_.loot` as it was.
  if (accepted) {
    battle_.loot = loot;
    total_gold += loot.gold;
    total_elixir += loot.elixir;
    total_dark += loot.dark;
  }
  return accepted;
}

bool RavelinAdb::check_farkli_birim_sec(const cv::Mat& frame) {
  return warning_shown(frame, farkli_birim_region_ratio, *ocr_);
}

std::int64_t RavelinAdb::_read_unit_count(const cv::Mat& frame, int cx, int cy, int w, int h) {
  return read_unit_count(frame, {cx, cy}, {w, h}, *ocr_);
}

}  // namespace ravelin
