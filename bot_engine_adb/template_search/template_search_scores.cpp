#include "bot_engine_adb/template_search/template_search_scores.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace ravelin::template_search {

namespace {

// Sums over the window's rows for each byte of a row, that is each colour channel of each
// column: plain bytes, so that the updates vectorise.
struct ColumnSums {
  explicit ColumnSums(std::size_t bytes) : values(bytes), squares(bytes) {}

  void add(const std::uint8_t* row) {
    for (std::size_t i = 0; i < values.size(); ++i) {
      const std::int32_t v = row[i];
      values[i] += v;
      squares[i] += v * v;
    }
  }

  void replace(const std::uint8_t* leaving, const std::uint8_t* entering) {
    for (std::size_t i = 0; i < values.size(); ++i) {
      const std::int32_t out = leaving[i], in = entering[i];
      values[i] += in - out;
      squares[i] += in * in - out * out;
    }
  }

  // 255^2 times a column's height fits: frames are far below 33 000 rows.
  std::vector<std::int32_t> values, squares;
};

// Running sums along one row of the column sums, from which the window sums of the row's
// places follow as differences, in a loop that vectorises.
struct RowPrefixes {
  explicit RowPrefixes(std::size_t cols)
      : blue(cols + 1), green(cols + 1), red(cols + 1), squares(cols + 1) {}

  void fill(const ColumnSums& columns) {
    const std::int32_t* values = columns.values.data();
    const std::int32_t* squared = columns.squares.data();
    for (std::size_t x = 0; x + 1 < blue.size(); ++x) {
      const std::size_t i = 3 * x;
      blue[x + 1] = blue[x] + values[i];
      green[x + 1] = green[x] + values[i + 1];
      red[x + 1] = red[x] + values[i + 2];
      squares[x + 1] = squares[x] + (std::int64_t{squared[i]} + squared[i + 1] + squared[i + 2]);
    }
  }

  // 3 * 255^2 times the frame's area stays below 2^52: exact as a double.
  std::vector<std::int64_t> blue, green, red, squares;
};

// A sum of the prefixes, 0 <= sum < 2^52, as a double: the exact value of static_cast<double>,
// by a bit pattern that vectorises where the conversion does not.
double exact_double(std::int64_t sum) {
  return std::bit_cast<double>(static_cast<std::uint64_t>(sum) | 0x4330000000000000u) - 0x1p52;
}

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
  double bound() const { return bound_; }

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
  frame.transforms->inverse(scratch, frame.pixels.rows - templ.pixels.rows + 1);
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

  const std::size_t places = to_size(last_x) + 1;
  ColumnSums columns(to_size(pixels.cols) * 3);
  for (int y = 0; y < height; ++y) columns.add(pixels.ptr<std::uint8_t>(y));
  RowPrefixes prefixes(to_size(pixels.cols));
  // 1 or 0 for each place of a row: doubles, so that the loop setting them vectorises.
  std::vector<double> candidate(places);
  const std::size_t w = to_size(width);
  const std::int64_t* blue = prefixes.blue.data();
  const std::int64_t* green = prefixes.green.data();
  const std::int64_t* red = prefixes.red.data();
  const std::int64_t* squares = prefixes.squares.data();
  const auto window_squares = [&](std::size_t x) {
    return exact_double(squares[x + w] - squares[x]);
  };
  const auto window_deviation2 = [&](std::size_t x) {
    return deviation2(exact_double(blue[x + w] - blue[x]), exact_double(green[x + w] - green[x]),
                      exact_double(red[x + w] - red[x]), window_squares(x), inverse_area);
  };

  BestScore best(templ_norm);
  for (int y = 0; y <= last_y; ++y) {
    if (y > 0) {
      columns.replace(pixels.ptr<std::uint8_t>(y - 1), pixels.ptr<std::uint8_t>(y + height - 1));
    }
    prefixes.fill(columns);
    const float* line = real + to_size(y) * transforms.real_stride();
    // The places of the row that may beat the best at its start, in a loop without branches
    // that vectorises: may_beat's own test in the same operations, so that it rules out the
    // same places. The bound only rises along the row, so those it rules out stay out.
    bool any = true;
    if (best.score() > 0) {
      const double bound = best.bound();
      for (std::size_t x = 0; x < places; ++x) {
        const double numerator = line[x] * scale;
        const double deviation = window_deviation2(x);
        const double passes =
            (numerator > 0 ? 1. : 0.) * (numerator * numerator > bound * deviation ? 1. : 0.);
        candidate[x] = passes;
      }
      // Apart, and on the bits, so that both loops vectorise.
      std::uint64_t passed = 0;
      for (std::size_t x = 0; x < places; ++x) {
        std::uint64_t bits;
        std::memcpy(&bits, &candidate[x], sizeof bits);
        passed |= bits;
      }
      any = passed != 0;
    } else {
      std::fill(candidate.begin(), candidate.end(), 1.);
    }
    // Once the best is high, most rows hold no place that may beat it.
    for (std::size_t x = 0; any && x < places; ++x) {
      if (candidate[x] == 0) continue;
      const double numerator = line[x] * scale;
      // Once a place scores above 0, one whose correlation is not above 0 cannot beat it.
      if (best.score() > 0 && !(numerator > 0)) continue;
      const double deviation = window_deviation2(x);
      if (!best.may_beat(numerator, deviation)) continue;
      best.offer(normalised_score(numerator, deviation, window_squares(x), templ_norm),
                 {static_cast<int>(x), y});
      // Nothing scores above 1, and a tie keeps the first place.
      if (best.score() >= 1.f) return {best.score(), best.place()};
    }
  }
  return {best.score(), best.place()};
}

}  // namespace ravelin::template_search
