/*
 * Prepares frames and templates for correlation by turning their three 8-bit channels into padded
 * spectra. transforms_for_frame() picks the transform size from the frame, and a template must be
 * transformed at that same size to be compared with it. template_statistics() runs before
 * template_spectrum(), which subtracts the mean found there. Each spectrum keeps its own copy of
 * the pixels, and the memory of both is counted on the caller's meter.
 */
#include "bot_engine_adb/template_search_spectra.h"

#include <cfloat>
#include <cmath>
#include <cstring>

namespace ravelin::template_search {

namespace {

std::size_t to_size(int value) { return static_cast<std::size_t>(value); }

// Reads pixel (0, 0) at once, so the template must not be empty, and must have three 8-bit
// channels.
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

std::size_t pixel_bytes(const cv::Mat& image) { return image.total() * image.elemSize(); }

}  // namespace

TemplateStatistics template_statistics(const cv::Mat& templ) {
  TemplateStatistics statistics;
  cv::Scalar deviation;
  cv::meanStdDev(templ, statistics.mean, deviation);
  // OpenCV's Scalar has four places; for a three-channel image the last deviation is 0 and adds
  // nothing.
  double variance = deviation[0] * deviation[0] + deviation[1] * deviation[1] +
                    deviation[2] * deviation[2] + deviation[3] * deviation[3];
  // Both early returns leave before the norm is computed, so `kind` has to be looked at before the
  // norm is used.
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
  // This is the root of the summed squared deviations: a variance of 25 over 4 pixels gives 5 /
  // 0.5 = 10, the same as the root of 25 * 4.
  statistics.norm = std::sqrt(variance) / std::sqrt(inverse_area);
  return statistics;
}

// Sizes are rounded up to the next product of 2, 3 and 5, which transforms fast: 719 becomes 720,
// while 1080 stays. The spectra keep a pointer to the result, so it has to outlive them.
const PaddedTransforms& transforms_for_frame(cv::Size frame_size) {
  return PaddedTransforms::for_size(cv::getOptimalDFTSize(frame_size.height),
                                    cv::getOptimalDFTSize(frame_size.width));
}

FrameSpectrum frame_spectrum(const cv::Mat& frame, ByteMeter* meter) {
  FrameSpectrum spectrum;
  const PaddedTransforms& transforms = transforms_for_frame(frame.size());
  spectrum.transforms = &transforms;
  // best_score() reads these pixels later, when the caller may have reused its frame buffer.
  spectrum.pixels = frame.clone();
  spectrum.pixel_bytes = MeteredBytes(pixel_bytes(spectrum.pixels), meter);

  // Less each channel's mean: the template's mean is removed, so the result is the same, and
  // the spectrum's rounding no longer scales with the picture's brightness.
  const cv::Scalar mean = cv::mean(frame);
  std::array<float*, 3> real{};
  std::array<float, 3> offset{};
  for (std::size_t channel = 0; channel < 3; ++channel) {
    spectrum.channels[channel] = FftwMemory(transforms.bins() * sizeof(std::complex<float>), meter);
    real[channel] = spectrum.channels[channel].as<float>();
    // A whole-number offset keeps each difference a whole number, which float holds exactly. With
    // a mean of 127.4 the offset is 127 and the values run from -127 to 128.
    offset[channel] = static_cast<float>(std::round(mean[static_cast<int>(channel)]));
  }
  const std::size_t stride = transforms.real_stride();
  const std::size_t cols = to_size(frame.cols);
  for (int y = 0; y < frame.rows; ++y) {
    const auto* pixel = frame.ptr<cv::Vec3b>(y);
    const std::size_t start = to_size(y) * stride;
    for (std::size_t channel = 0; channel < 3; ++channel) {
      float* line = real[channel] + start;
      for (std::size_t x = 0; x < cols; ++x) {
        line[x] = static_cast<float>(pixel[x][static_cast<int>(channel)]) - offset[channel];
      }
      // The memory is not assumed to be zeroed. This clears the padding to the right of the
      // picture along with the spare floats an in-place real transform needs at the end of a row.
      std::memset(line + cols, 0, (stride - cols) * sizeof(float));
    }
  }
  const std::size_t filled = to_size(frame.rows) * stride;
  const std::size_t total = to_size(transforms.rows()) * stride;
  for (std::size_t channel = 0; channel < 3; ++channel) {
    std::memset(real[channel] + filled, 0, (total - filled) * sizeof(float));
    // Overwrites the channel's real values with its bins, so the padding must be complete by now.
    transforms.forward(spectrum.channels[channel].as<std::complex<float>>());
  }
  return spectrum;
}

// The statistics must belong to this very template. Scratch needs room for bins() complex values
// and holds the last channel's spectrum afterwards.
TemplateSpectrum template_spectrum(const cv::Mat& templ, const TemplateStatistics& statistics,
                                   const PaddedTransforms& transforms,
                                   std::complex<double>* scratch, ByteMeter* meter) {
  TemplateSpectrum spectrum;
  spectrum.transforms = &transforms;
  spectrum.statistics = statistics;
  spectrum.pixels = templ.clone();
  spectrum.pixel_bytes = MeteredBytes(pixel_bytes(spectrum.pixels), meter);

  auto* real = reinterpret_cast<double*>(scratch);
  const std::size_t stride = transforms.real_stride();
  const std::size_t cols = to_size(templ.cols);
  const std::size_t bins = transforms.bins();
  for (int channel = 0; channel < 3; ++channel) {
    // The buffer is shared by the channels, so each round must wipe out the spectrum that the
    // previous one left there.
    std::memset(static_cast<void*>(scratch), 0, bins * sizeof(std::complex<double>));
    for (int y = 0; y < templ.rows; ++y) {
      const auto* pixel = templ.ptr<cv::Vec3b>(y);
      double* line = real + to_size(y) * stride;
      for (std::size_t x = 0; x < cols; ++x) {
        line[x] = pixel[x][channel] - statistics.mean[channel];
      }
    }
    // Only the first templ.rows rows hold data, and the transform is told so; the rows below must
    // be zero.
    transforms.forward_filled_rows(scratch, templ.rows);
    auto& stored = spectrum.channels[to_size(channel)];
    stored = FftwMemory(bins * sizeof(std::complex<float>), meter);
    auto* out = stored.as<std::complex<float>>();
    for (std::size_t bin = 0; bin < bins; ++bin) {
      // The transform runs in double for accuracy, but the result is stored in float, which halves
      // the memory held for each template.
      out[bin] = {static_cast<float>(scratch[bin].real()), static_cast<float>(scratch[bin].imag())};
    }
  }
  return spectrum;
}

bool same_pixels(const cv::Mat& a, const cv::Mat& b) {
  if (a.size() != b.size() || a.type() != b.type()) return false;
  // Rows are compared one at a time because a Mat may have unused bytes between them, for instance
  // when it is a view into a larger image.
  const std::size_t row_bytes = to_size(a.cols) * a.elemSize();
  for (int y = 0; y < a.rows; ++y) {
    if (std::memcmp(a.ptr(y), b.ptr(y), row_bytes) != 0) return false;
  }
  return true;
}

}  // namespace ravelin::template_search
