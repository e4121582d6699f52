#pragma once
// Image files through std::filesystem::path: cv::imread/imwrite take a narrow path, which fails
// on Windows for non-ASCII (e.g. Turkish) file names.
#include <filesystem>
#include <string>

#include <opencv2/core.hpp>

namespace ravelin {

// The decoded image (cv::imdecode flags), or an empty Mat when the file cannot be read or is not
// an image.
cv::Mat read_image(const std::filesystem::path& path, int flags);

// Encodes by the extension of `path` and writes the bytes; false when either step fails.
bool write_image(const std::filesystem::path& path, const cv::Mat& image);

}  // namespace ravelin
