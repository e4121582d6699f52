/*
 * Moves whole files between disk and memory with standard streams and leaves only encoding and
 * decoding to OpenCV.
 */
#include "bot_engine_adb/image_io.h"

#include <fstream>
#include <iterator>
#include <vector>

#include <opencv2/imgcodecs.hpp>

#include "bot_engine_adb/screen/text.h"

namespace ravelin {

cv::Mat read_image(const std::filesystem::path& path, int flags) {
  std::error_code error;
  // The error_code overload reports a failed lookup as false instead of throwing; missing paths
  // and folders end here too.
  if (!std::filesystem::is_regular_file(path, error)) return {};
  std::vector<uchar> bytes;
  try {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad() || bytes.empty()) return {};
    return cv::imdecode(bytes, flags);
  } catch (const std::exception&) {
    // A read error or a damaged file that makes a decoder throw: to the caller it is just
    // unreadable.
    return {};
  }
}

bool write_image(const std::filesystem::path& path, const cv::Mat& image) {
  std::vector<uchar> bytes;
  try {
    // Encoding comes before the file is opened, so a failed encode leaves an existing file
    // untouched.
    if (!cv::imencode(path_to_utf8(path.extension()), image, bytes)) return false;
  } catch (const cv::Exception&) {
    return false;
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  // Closing flushes the buffer, so a write that fails only then still shows in the stream state
  // returned below.
  out.close();
  return static_cast<bool>(out);
}

}  // namespace ravelin
