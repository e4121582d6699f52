/*
 * Turns a frame or a template into three channel spectra, ready for correlate to multiply bin by
 * bin. template_statistics gives the mean that fill_template_spectrum subtracts and the norm that
 * best_score divides by. Both spectra must come from the same PaddedTransforms, or their bins
 * would not match. Each spectrum also carries a copy of its pixels, since the caller's image may
 * change afterwards.
 */
#include "bot_engine_adb/template_search/template_search_spectra.h"

#include <array>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace ravelin::template_search {

namespace {

bool one_colour(const cv::Mat& templ) {
  const cv::Vec3b first = templ.at<cv::Vec3b>(0, 0);
  for (int y = 0; y < templ.rows; ++y) {
    const auto* row = templ.ptr<cv::Vec3b>(y);
    for (int x = 0; x < templ.cols; ++x) {
      if (row[x] != first) return false;
    }
  }
  return true;
}

// Reuses the copy's memory when the size is the same, as it is from one screenshot to the next.
void keep_copy(cv::Mat& copy, MeteredBytes& counted, const cv::Mat& image, ByteMeter* meter) {
  // The old count goes first: a new MeteredBytes is counted before the assignment drops the old
  // one, so the peak would otherwise include both.
  counted = MeteredBytes();
  image.copyTo(copy);
  counted = MeteredBytes(copy.total() * copy.elemSize(), meter);
}

// A spectrum's memory of `bins` values of std::complex<float>, reused when it has that size.
float* reserve(FftwMemory& memory, std::size_t bins, ByteMeter* meter) {
  // Reused memory still holds the last spectrum, so callers must write every value that the
  // transform reads.
  const std::size_t bytes = bins * sizeof(std::complex<float>);
  if (memory.bytes() != bytes) memory = FftwMemory(bytes, meter);
  return memory.as<float>();
}

}  // namespace

// Needs a non-empty template. The mean is filled in for every kind, the norm only for a template
// that passes both tests.
TemplateStatistics template_statistics(const cv::Mat& templ) {
  TemplateStatistics statistics;
  cv::Scalar deviation;
  cv::meanStdDev(templ, statistics.mean, deviation);
  const double variance = deviation[0] * deviation[0] + deviation[1] * deviation[1] +
                          deviation[2] * deviation[2] + deviation[3] * deviation[3];
  if (variance < DBL_EPSILON) {
    statistics.kind = TemplateStatistics::Kind::flat;
    return statistics;
  }
  // matchTemplate's own rounding can leave a one-colour template a trace of variance; its map
  // is then rounding noise at or below 0.
  if (one_colour(templ)) {
    statistics.kind = TemplateStatistics::Kind::constant;
    return statistics;
  }
  const double inverse_area = 1. / (static_cast<double>(templ.rows) * templ.cols);
  // The root of the squared deviations summed over all pixels and channels: a summed variance of 4
  // over 200 pixels gives 2 * 14.14 = 28.28.
  statistics.norm = std::sqrt(variance) / std::sqrt(inverse_area);
  return statistics;
}

const PaddedTransforms& transforms_for_frame(cv::Size frame_size) {
  return PaddedTransforms::for_frame(frame_size.height, frame_size.width);
}

// cv::mean's value, sum times the reciprocal of the count, in a pass that vectorises: each of
// 48 lanes (16 pixels) adds up one byte position of a row, a lane's channel being its position
// modulo 3.
cv::Scalar frame_offsets(const cv::Mat& frame) {
  // A multiple of 3, so that a lane keeps its channel from block to block and i % 3 still names
  // the channel in the leftover bytes.
  constexpr std::size_t LANES = 48;
  std::array<std::uint64_t, 3> sums{};
  const std::size_t row_bytes = to_size(frame.cols) * 3;
  for (int y = 0; y < frame.rows; ++y) {
    const auto* bytes = frame.ptr<std::uint8_t>(y);
    // Fresh for each row: a lane gains at most 255 per block, so 32 bits suffice for rows of
    // millions of pixels.
    std::array<std::uint32_t, LANES> lanes{};
    std::size_t i = 0;
    for (; i + LANES <= row_bytes; i += LANES) {
      for (std::size_t lane = 0; lane < LANES; ++lane) lanes[lane] += bytes[i + lane];
    }
    for (std::size_t lane = 0; lane < LANES; ++lane) sums[lane % 3] += lanes[lane];
    // A row of 1000 pixels has 3000 bytes: 62 blocks take 2976, and the last 24 are added here.
    for (; i < row_bytes; ++i) sums[i % 3] += bytes[i];
  }
  const double inverse_count = 1. / (static_cast<double>(frame.rows) * frame.cols);
  cv::Scalar offsets;
  for (std::size_t channel = 0; channel < 3; ++channel) {
    // Whole offsets keep pixel less offset exact as a float. Any constant would do for the result,
    // as the template's values sum to about zero in each channel; one near the mean keeps the
    // transformed values small, and so their rounding errors.
    offsets[static_cast<int>(channel)] =
        std::round(static_cast<double>(sums[channel]) * inverse_count);
  }
  return offsets;
}

// `data` must hold transforms.bins() values; the image is laid out in it and transformed in place.
void transform_frame_channel(const cv::Mat& frame, int channel, float offset,
                             const PaddedTransforms& transforms, std::complex<float>* data) {
  auto* real = reinterpret_cast<float*>(data);
  const std::size_t stride = transforms.real_stride();
  const std::size_t cols = to_size(frame.cols);
  // The row transforms read the padding to the padded width.
  const std::size_t padding = to_size(transforms.cols()) - cols;
  for (int y = 0; y < frame.rows; ++y) {
    const auto* pixel = frame.ptr<cv::Vec3b>(y);
    float* line = real + to_size(y) * stride;
    for (std::size_t x = 0; x < cols; ++x) {
      line[x] = static_cast<float>(pixel[x][channel]) - offset;
    }
    std::memset(line + cols, 0, padding * sizeof(float));
  }
  const std::size_t filled = to_size(frame.rows) * stride;
  const std::size_t total = to_size(transforms.rows()) * stride;
  // forward_filled_rows skips these rows in its pass along x and relies on their being zero.
  std::memset(real + filled, 0, (total - filled) * sizeof(float));
  transforms.forward_filled_rows(data, frame.rows);
}

void fill_frame_spectrum(FrameSpectrum& spectrum, const cv::Mat& frame, ByteMeter* meter) {
  const PaddedTransforms& transforms = transforms_for_frame(frame.size());
  spectrum.transforms = &transforms;
  keep_copy(spectrum.pixels, spectrum.pixel_bytes, frame, meter);
  const cv::Scalar offsets = frame_offsets(frame);
  for (int channel = 0; channel < 3; ++channel) {
    auto& stored = spectrum.channels[to_size(channel)];
    reserve(stored, transforms.bins(), meter);
    transform_frame_channel(frame, channel, static_cast<float>(offsets[channel]), transforms,
                            stored.as<std::complex<float>>());
  }
}

// `transforms` must be those of the frame to be searched, not ones chosen from the template's own
// size.
void fill_template_spectrum(TemplateSpectrum& spectrum, const cv::Mat& templ,
                            const TemplateStatistics& statistics,
                            const PaddedTransforms& transforms, ByteMeter* meter) {
  spectrum.transforms = &transforms;
  spectrum.statistics = statistics;
  keep_copy(spectrum.pixels, spectrum.pixel_bytes, templ, meter);
  const std::size_t stride = transforms.real_stride();
  const std::size_t cols = to_size(templ.cols);
  const std::size_t bins = transforms.bins();
  for (int channel = 0; channel < 3; ++channel) {
    auto& stored = spectrum.channels[to_size(channel)];
    float* real = reserve(stored, bins, meter);
    std::memset(real, 0, bins * sizeof(std::complex<float>));
    for (int y = 0; y < templ.rows; ++y) {
      const auto* pixel = templ.ptr<cv::Vec3b>(y);
      float* line = real + to_size(y) * stride;
      for (std::size_t x = 0; x < cols; ++x) {
        // Subtracted in double, as the mean is rarely whole; only the difference is rounded to
        // float.
        line[x] = static_cast<float>(pixel[x][channel] - statistics.mean[channel]);
      }
    }
    transforms.forward_filled_rows(stored.as<std::complex<float>>(), templ.rows);
  }
}

// Compares row by row, because a cv::Mat that views part of a larger image has foreign bytes
// between its rows.
bool same_pixels(const cv::Mat& a, const cv::Mat& b) {
  if (a.size() != b.size() || a.type() != b.type()) return false;
  const std::size_t row_bytes = to_size(a.cols) * a.elemSize();
  for (int y = 0; y < a.rows; ++y) {
    if (std::memcmp(a.ptr(y), b.ptr(y), row_bytes) != 0) return false;
  }
  return true;
}

}  // namespace ravelin::template_search
