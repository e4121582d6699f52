/*
 * Scores a template at each place in a frame, with the cross-correlation taken from spectra and
 * the normalisation from running pixel sums. correlate() multiplies the two spectra and transforms
 * back, leaving one real number per position in the scratch buffer. best_score() then reads that
 * buffer as its numerators and divides each by the spread of the window beneath and the template's
 * norm. Both calls must therefore get the same pair of spectra, and the buffer must not be reused
 * between them.
 */
#include "bot_engine_adb/template_search_scores.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <vector>

namespace ravelin::template_search {

namespace {

std::size_t to_size(int value) { return static_cast<std::size_t>(value); }

// Sums of each column of the window's rows, kept as the window moves down.
struct ColumnSums {
  explicit ColumnSums(std::size_t width) : blue(width), green(width), red(width), squares(width) {}

  // A sign of 1 adds the row and -1 takes it out again. Neither y nor the width is checked against
  // the frame, which must have at least as many columns as there are sums.
  void add_row(const cv::Mat& frame, int y, int sign) {
    const auto* pixel = frame.ptr<cv::Vec3b>(y);
    for (std::size_t x = 0; x < blue.size(); ++x) {
      const int b = pixel[x][0], g = pixel[x][1], r = pixel[x][2];
      blue[x] += sign * b;
      green[x] += sign * g;
      red[x] += sign * r;
      // At most 3 * 255 * 255 = 195075 for one pixel, so the int arithmetic cannot overflow before
      // it is added to the 64-bit sum.
      squares[x] += sign * (b * b + g * g + r * r);
    }
  }

  std::vector<std::int64_t> blue, green, red, squares;
};

// The score matchTemplate gives from the window's channel sums and sum of squares, in its order
// of operations, so that flat windows and rounding come out the same.
float normalised_score(double numerator, double blue, double green, double red, double squares,
                       double inverse_area, double templ_norm) {
  double window_mean2 = blue * blue;
  window_mean2 += green * green;
  window_mean2 += red * red;
  // Squared sums over the area are what the squares would total if each pixel had the mean. In one
  // channel, pixels 10, 10, 20, 20 sum to 60 and their squares to 1000; 3600 / 4 = 900, which
  // leaves a deviation of 100.
  window_mean2 *= inverse_area;
  const double deviation2 = std::max(squares - window_mean2, 0.);
  double denominator = 0;
  // The limit grows with the window's brightness until squares reach about 419430, where it stays
  // at 0.5. At or under it the window counts as flat: the denominator stays 0, both tests below
  // fail and the score is 0.
  if (deviation2 > std::min(0.5, 10 * FLT_EPSILON * squares)) {
    denominator = std::sqrt(deviation2) * templ_norm;
  }
  double score = 0;
  if (std::fabs(numerator) < denominator) {
    score = numerator / denominator;
  } else if (std::fabs(numerator) < denominator * 1.125) {
    score = numerator > 0 ? 1 : -1;
  }
  return static_cast<float>(score);
}

}  // namespace

// Both spectra must come from the same transforms, and scratch needs room for bins() values; its
// old contents are lost.
void correlate(const FrameSpectrum& frame, const TemplateSpectrum& templ,
               std::complex<double>* scratch) {
  const std::size_t bins = frame.transforms->bins();
  const auto* f0 = frame.channels[0].as<const std::complex<float>>();
  const auto* f1 = frame.channels[1].as<const std::complex<float>>();
  const auto* f2 = frame.channels[2].as<const std::complex<float>>();
  const auto* t0 = templ.channels[0].as<const std::complex<float>>();
  const auto* t1 = templ.channels[1].as<const std::complex<float>>();
  const auto* t2 = templ.channels[2].as<const std::complex<float>>();
  for (std::size_t bin = 0; bin < bins; ++bin) {
    // f times the conjugate of t, summed over the channels, in double.
    const double real =
        double{f0[bin].real()} * t0[bin].real() + double{f0[bin].imag()} * t0[bin].imag() +
        double{f1[bin].real()} * t1[bin].real() + double{f1[bin].imag()} * t1[bin].imag() +
        double{f2[bin].real()} * t2[bin].real() + double{f2[bin].imag()} * t2[bin].imag();
    // (a + bi)(c - di) has the real part ac + bd and the imaginary part bc - ad. The conjugate
    // makes this a correlation instead of a convolution.
    const double imag =
        double{f0[bin].imag()} * t0[bin].real() - double{f0[bin].real()} * t0[bin].imag() +
        double{f1[bin].imag()} * t1[bin].real() - double{f1[bin].real()} * t1[bin].imag() +
        double{f2[bin].imag()} * t2[bin].real() - double{f2[bin].real()} * t2[bin].imag();
    scratch[bin] = {real, imag};
  }
  // Works in place: from here on the buffer holds real doubles, with rows real_stride() apart, and
  // no longer complex bins.
  frame.transforms->inverse(scratch);
}

// The template must fit inside the frame, since the first sums read `height` rows unchecked. Its
// statistics must carry a norm, which template_statistics() computes only for templates that vary.
TemplateMatch best_score(const FrameSpectrum& frame, const TemplateSpectrum& templ,
                         const std::complex<double>* correlation) {
  const cv::Mat& pixels = frame.pixels;
  const int width = templ.pixels.cols;
  const int height = templ.pixels.rows;
  const int last_x = pixels.cols - width;
  const int last_y = pixels.rows - height;
  const PaddedTransforms& transforms = *frame.transforms;
  // FFTW's forward and inverse transforms together multiply the data by the number of points, so
  // an 8 by 8 transform needs a factor of 1/64.
  const double scale = 1. / (static_cast<double>(transforms.rows()) * transforms.cols());
  const double inverse_area = 1. / (static_cast<double>(height) * width);
  const double templ_norm = templ.statistics.norm;
  const auto* real = reinterpret_cast<const double*>(correlation);

  ColumnSums columns(to_size(pixels.cols));
  for (int y = 0; y < height; ++y) columns.add_row(pixels, y, 1);

  float best = -FLT_MAX;
  cv::Point best_place;
  for (int y = 0; y <= last_y; ++y) {
    // One row leaves at the top and one enters at the bottom, so moving down costs two rows
    // whatever the template's height.
    if (y > 0) {
      columns.add_row(pixels, y - 1, -1);
      columns.add_row(pixels, y + height - 1, 1);
    }
    // The sums are integers, so adding and removing columns leaves no drift, however far the
    // window travels.
    std::int64_t blue = 0, green = 0, red = 0, squares = 0;
    for (std::size_t u = 0; u < to_size(width); ++u) {
      blue += columns.blue[u];
      green += columns.green[u];
      red += columns.red[u];
      squares += columns.squares[u];
    }
    // The transform is at least as large as the frame, so up to last_x and last_y the template
    // never wraps round the edge. Values beyond those limits may mix opposite sides and are not
    // read.
    const double* line = real + to_size(y) * transforms.real_stride();
    for (int x = 0; x <= last_x; ++x) {
      if (x > 0) {
        // With width 3, the step to x = 1 brings in column 3 and drops column 0.
        const std::size_t in = to_size(x + width - 1), out = to_size(x - 1);
        blue += columns.blue[in] - columns.blue[out];
        green += columns.green[in] - columns.green[out];
        red += columns.red[in] - columns.red[out];
        squares += columns.squares[in] - columns.squares[out];
      }
      const double numerator = line[x] * scale;
      // A score of 0 or less cannot beat a positive best.
      if (numerator <= 0 && best > 0) continue;
      const float score = normalised_score(numerator, static_cast<double>(blue),
                                           static_cast<double>(green), static_cast<double>(red),
                                           static_cast<double>(squares), inverse_area, templ_norm);
      if (score > best) {
        best = score;
        best_place = {x, y};
        // Nothing scores above 1, and a tie keeps the first place.
        if (best >= 1.f) return {best, best_place};
      }
    }
  }
  return {best, best_place};
}

}  // namespace ravelin::template_search
