// Template files decoded once: a file read again while it stays the same gives the kept
// pixels; any change of the file is seen at the next read.
#include "bot_engine_adb/template_file_cache.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include "tests/support/temp_folder.h"

namespace ravelin {
namespace {

using testing::TempFolder;

// `shade` sets the colour, so shades 10 and 11 give different pictures of one size. The odd pixel
// in the corner keeps the picture from being one flat colour.
cv::Mat picture(cv::Size size, int shade) {
  cv::Mat image(size, CV_8UC3, cv::Scalar(shade, 255 - shade, 40));
  image.at<cv::Vec3b>(0, 0) = {1, 2, 3};
  return image;
}

// Stored without compression, so that pictures of one size make files of one size.
bool write_png(const std::filesystem::path& file, const cv::Mat& image) {
  return cv::imwrite(file.string(), image, {cv::IMWRITE_PNG_COMPRESSION, 0});
}

// Size and type are compared first because cv::norm throws when they differ.
bool same(const cv::Mat& a, const cv::Mat& b) {
  return a.size() == b.size() && a.type() == b.type() && cv::norm(a, b, cv::NORM_INF) == 0;
}

// One way a file can change behind the cache's back, with what the next read must then give.
struct FileChange {
  std::string name;
  std::function<void(const std::filesystem::path&)> change;
  cv::Mat expected;  // empty: the file reads as unreadable now
};

TEST(TemplateFileCache, KeepsTheDecodedFileUntilItChanges) {
  TempFolder folder;
  const std::filesystem::path file = folder.path() / "saldir.png";
  const cv::Mat first = picture({30, 20}, 10);
  const cv::Mat same_size = picture({30, 20}, 11);
  const cv::Mat other_size = picture({31, 20}, 10);
  const FileChange changes[] = {
      {"rewritten with another size", [&](const auto& p) { write_png(p, other_size); }, other_size},
      {"rewritten at the same size, a later time",
       [&](const auto& p) {
         const auto before = std::filesystem::last_write_time(p);
         // The byte count must stay the same, so that size alone cannot reveal the rewrite and the
         // time has to. The check inside the lambda guards that assumption.
         const auto bytes = std::filesystem::file_size(p);
         write_png(p, same_size);
         ASSERT_EQ(std::filesystem::file_size(p), bytes) << "the case itself is wrong";
         // Set two seconds ahead by hand: a rewrite this quick could otherwise get the same time
         // stamp on a file system with coarse times.
         std::filesystem::last_write_time(p, before + std::chrono::seconds(2));
       },
       same_size},
      {"cut short", [](const auto& p) { std::filesystem::resize_file(p, 40); }, cv::Mat()},
      {"removed", [](const auto& p) { std::filesystem::remove(p); }, cv::Mat()},
  };
  for (const FileChange& c : changes) {
    SCOPED_TRACE(c.name);
    // Written again for each case, since the case before may have cut the file short or removed
    // it.
    ASSERT_TRUE(write_png(file, first));
    TemplateFileCache cache;
    const cv::Mat read = cache.read(file);
    ASSERT_TRUE(same(read, first));
    // Equal data pointers mean that the same pixel buffer came back. `read` still holds that
    // buffer, so a second decode could not have landed at the same address by chance.
    EXPECT_EQ(cache.read(file).data, read.data) << "an unchanged file is decoded again";
    c.change(file);
    const cv::Mat after = cache.read(file);
    // An empty `expected` stands for a file that can no longer be decoded, or is gone; the old
    // pixels must not be served for it.
    if (c.expected.empty()) {
      EXPECT_TRUE(after.empty());
    } else {
      EXPECT_TRUE(same(after, c.expected));
    }
  }
}

TEST(TemplateFileCache, AFileUnreadableAtFirstIsReadOnceItIsWhole) {
  TempFolder folder;
  const std::filesystem::path file = folder.path() / "yarim.png";
  // Only the first four bytes of a PNG, like a file still being written.
  std::ofstream(file, std::ios::binary) << "\x89PNG";
  TemplateFileCache cache;
  EXPECT_TRUE(cache.read(file).empty());
  EXPECT_TRUE(cache.read(folder.path() / "yok.png").empty());
  const cv::Mat whole = picture({12, 9}, 90);
  ASSERT_TRUE(write_png(file, whole));
  // The earlier failure must not stick: the same cache object has to look at the file again and
  // decode it.
  EXPECT_TRUE(same(cache.read(file), whole));
}

}  // namespace
}  // namespace ravelin
