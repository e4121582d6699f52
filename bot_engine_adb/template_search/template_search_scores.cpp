#include "bot_engine_adb/template_search/template_search_scores.h"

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

  void add(const cv::Vec3b* row) {
    for (std::size_t x = 0; x < blue.size(); ++x) {
      const int b = row[x][0], g = row[x][1], r = row[x][2];
      blue[x] += b;
      green[x] += g;
      red[x] += r;
      squares[x] += b * b + g * g + r * r;
    }
  }

  void replace(const cv::Vec3b* leaving, const cv::Vec3b* entering) {
    for (std::size_t x = 0; x < blue.size(); ++x) {
      const int b0 = leaving[x][0], g0 = leaving[x][1], r0 = leaving[x][2];
      const int b1 = entering[x][0], g1 = entering[x][1], r1 = entering[x][2];
      blue[x] += b1 - b0;
      green[x] += g1 - g0;
      red[x] += r1 - r0;
      squares[x] += (b1 * b1 + g1 * g1 + r1 * r1) - (b0 * b0 + g0 * g0 + r0 * r0);
    }
  }

  // 255 times a column's height fits: frames are far below 8 million rows.
  std::vector<std::int32_t> blue, green, red;
  std::vector<std::int64_t> squares;
};

// The window's deviation from its mean, squared and summed over the channels, in
// matchTemplate's order of operations so that flat windows come out the same.
double deviation2(double blue, double green, double red, double squares, double inverse_area) {
  double window_mean2 = blue * blue;
  window_mean2 += green * green;
  window_mean2 += red * red;
  window_mean2 *= inverse_area;
  return std::max(squares - window_mean2, 0.);
}

// matchTemplate's score from there, its guards against flat windows and rounding included.
float normalised_score(double numerator, double deviation2, double squares, double templ_norm) {
  double denominator = 0;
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

// The best so far and a test that rules out most places without a root or a division.
class BestScore {
 public:
  explicit BestScore(double templ_norm) : templ_norm2_(templ_norm * templ_norm) {}

  // False only when the score at this place is certainly below the best: numerator^2 below
  // best^2 * templ_norm^2 * deviation2 with a margin far wider than the rounding of either side
  // and than a float's step, so that the float score could not even tie.
  bool may_beat(double numerator, double deviation2) const {
    if (!(score_ > 0)) return true;
    return (numerator > 0) & (numerator * numerator > bound_ * deviation2);
  }

  void offer(float score, cv::Point place) {
    if (!(score > score_)) return;
    score_ = score;
    place_ = place;
    bound_ = double{score} * score * templ_norm2_ * (1 - 1e-6);
  }

  float score() const { return score_; }
  cv::Point place() const { return place_; }

 private:
  double templ_norm2_;
  double bound_ = 0;
  float score_ = -FLT_MAX;
  cv::Point place_;
};

}  // namespace

void correlate(const FrameSpectrum& frame, const TemplateSpectrum& templ,
               std::complex<float>* scratch) {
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
    const double imag =
        double{f0[bin].imag()} * t0[bin].real() - double{f0[bin].real()} * t0[bin].imag() +
        double{f1[bin].imag()} * t1[bin].real() - double{f1[bin].real()} * t1[bin].imag() +
        double{f2[bin].imag()} * t2[bin].real() - double{f2[bin].real()} * t2[bin].imag();
    scratch[bin] = {static_cast<float>(real), static_cast<float>(imag)};
  }
  frame.transforms->inverse(scratch);
}

void add_channel_product(const std::complex<float>* f, const std::complex<float>* t,
                         std::complex<float>* sum, std::size_t bins, bool first) {
  // As plain floats, in two loops without a branch, so that the compiler vectorises them: the
  // sum goes to a float anyway.
  const auto* a = reinterpret_cast<const float*>(f);
  const auto* b = reinterpret_cast<const float*>(t);
  auto* out = reinterpret_cast<float*>(sum);
  const std::size_t values = 2 * bins;
  if (first) {
    for (std::size_t i = 0; i < values; i += 2) {
      out[i] = a[i] * b[i] + a[i + 1] * b[i + 1];
      out[i + 1] = a[i + 1] * b[i] - a[i] * b[i + 1];
    }
  } else {
    for (std::size_t i = 0; i < values; i += 2) {
      out[i] += a[i] * b[i] + a[i + 1] * b[i + 1];
      out[i + 1] += a[i + 1] * b[i] - a[i] * b[i + 1];
    }
  }
}

TemplateMatch best_score(const cv::Mat& pixels, const PaddedTransforms& transforms,
                         const TemplateSpectrum& templ, const std::complex<float>* correlation) {
  const int width = templ.pixels.cols;
  const int height = templ.pixels.rows;
  const int last_x = pixels.cols - width;
  const int last_y = pixels.rows - height;
  const double scale = 1. / (static_cast<double>(transforms.rows()) * transforms.cols());
  const double inverse_area = 1. / (static_cast<double>(height) * width);
  const double templ_norm = templ.statistics.norm;
  const auto* real = reinterpret_cast<const float*>(correlation);

  ColumnSums columns(to_size(pixels.cols));
  for (int y = 0; y < height; ++y) columns.add(pixels.ptr<cv::Vec3b>(y));

  BestScore best(templ_norm);
  for (int y = 0; y <= last_y; ++y) {
    if (y > 0) columns.replace(pixels.ptr<cv::Vec3b>(y - 1), pixels.ptr<cv::Vec3b>(y + height - 1));
    std::int64_t blue = 0, green = 0, red = 0, squares = 0;
    for (std::size_t u = 0; u < to_size(width); ++u) {
      blue += columns.blue[u];
      green += columns.green[u];
      red += columns.red[u];
      squares += columns.squares[u];
    }
    const float* line = real + to_size(y) * transforms.real_stride();
    for (int x = 0; x <= last_x; ++x) {
      if (x > 0) {
        const std::size_t in = to_size(x + width - 1), out = to_size(x - 1);
        blue += columns.blue[in] - columns.blue[out];
        green += columns.green[in] - columns.green[out];
        red += columns.red[in] - columns.red[out];
        squares += columns.squares[in] - columns.squares[out];
      }
      const double numerator = line[x] * scale;
      // Once a place scores above 0, one whose correlation is not above 0 cannot beat it.
      if (best.score() > 0 && !(numerator > 0)) continue;
      const auto window_squares = static_cast<double>(squares);
      const double window_deviation2 =
          deviation2(static_cast<double>(blue), static_cast<double>(green),
                     static_cast<double>(red), window_squares, inverse_area);
      if (!best.may_beat(numerator, window_deviation2)) continue;
      best.offer(normalised_score(numerator, window_deviation2, window_squares, templ_norm),
                 {x, y});
      // Nothing scores above 1, and a tie keeps the first place.
      if (best.score() >= 1.f) return {best.score(), best.place()};
    }
  }
  return {best.score(), best.place()};
}

}  // namespace ravelin::template_search
