#pragma once
// Template files for tests: small patterned images written into a program folder's template
// folders.
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include "bot_engine_adb/image_io.h"
#include "bot_engine_adb/screen/text.h"

namespace ravelin::testing {

// The rectangle of `size` centred on `centre`: where a fake screen pastes a button or a card.
inline cv::Rect rect_around(cv::Point centre, cv::Size size) {
  return {centre.x - size.width / 2, centre.y - size.height / 2, size.width, size.height};
}

// A random pattern: correlates strongly only with itself.
inline cv::Mat pattern(cv::Size size, std::uint32_t seed) {
  cv::Mat image(size, CV_8UC3);
  cv::RNG rng(seed);
  rng.fill(image, cv::RNG::UNIFORM, 0, 256);
  return image;
}

// Writes `image` as "{folder}/{name}.png", creating the folder.
inline std::filesystem::path write_template(const std::filesystem::path& folder,
                                            const std::string& name, const cv::Mat& image) {
  std::filesystem::create_directories(folder);
  const std::filesystem::path path = folder / path_from_utf8(name + ".png");
  if (!write_image(path, image)) throw std::runtime_error("cannot write " + path.string());
  return path;
}

inline void touch(const std::filesystem::path& path, const std::string& content = "") {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

}  // namespace ravelin::testing
