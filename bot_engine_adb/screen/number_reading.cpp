#include "bot_engine_adb/screen/number_reading.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "bot_engine_adb/screen/components.h"
#include "bot_engine_adb/screen/digit_classifier.h"
#include "bot_engine_adb/screen/glyph_shapes.h"
#include "bot_engine_adb/screen/text.h"

namespace ravelin {
namespace {

constexpr int BORDER = 20;
constexpr double LOOT_WIDENING = 0.03;
constexpr std::int64_t WIDEN_BELOW = 100;
// Glyphs still in doubt after the readings of the whole figure are read one by one, so many at
// most: beyond that the figure is unreadable anyway, and each read costs.
constexpr std::size_t MAX_LONE_READS = 3;
constexpr char UNSETTLED = '?';
// A shape outside the glyphs this tall and wide against a glyph's (the median) is a lost digit
// rather than a separator or a speck.
constexpr double LEFT_OUT_HEIGHT = 0.45;
constexpr double LEFT_OUT_WIDTH = 0.3;
constexpr double LEFT_OUT_TOP = 0.5;
// Such a shape lower than this share of a glyph's height, in the box of a glyph and within its
// rows (give or take the slack), is a part broken off that glyph.
constexpr double BROKEN_OFF_HEIGHT = 0.75;
constexpr double BROKEN_OFF_SLACK = 0.1;
// Its top lies this share of the glyph's height under the glyph's at most.
constexpr double BROKEN_OFF_TOP = 0.25;
// No separator, not even a monospaced face's blank, leaves a gap this wide against a digit's
// height between two digits of one figure.
constexpr double FIGURE_GAP = 1.5;
// A shape whose top and foot both lie this share of the line's height below the digits' is
// no digit that one mask lost.
constexpr double SUNK = 0.1;
// A shape whose top lies this share of the line's height below the digits' top is none of them.
constexpr double UNDER_LINE_TOP = 0.5;
// A digit's top or foot lies this share of the line's height off the others' at most.
constexpr double OFF_LINE = 0.3;
// A glyph of one mask lies within one of the other's when this share of its columns does.
constexpr double SPLIT_INSIDE = 0.8;
// Half of a digit broken down its middle is narrower than this share of the whole's height, and
// the halves lie this close at most.
constexpr double HALF_WIDTH = 0.45;
constexpr double HALVES_GAP = 0.1;
// A glyph of the grey mask holding several of the white is at most this much taller than they.
constexpr double SPLIT_HEIGHT = 1.25;
// A white glyph narrower by this share of the line's height than the grey one it lies in kept
// only part of a digit.
constexpr double KEPT_STROKE = 0.25;
// A grey glyph around such a white one is the digit drawn whole when its top and foot lie this
// share of the white's height off the white's at most.
constexpr double WHOLE_SLACK = 0.1;
// A glyph alone is read at the mask's size, then at half of it, nearer the size of print
// that the OCR knows best; a glyph in doubt last thinned too.
constexpr double LONE_READ_SCALES[] = {1.0, 0.5};
constexpr int LONE_PREPARATIONS = 3;

// A 1 is at most this share as wide as the other digits of its line; any other digit wider.
constexpr double ONE_WIDTH = 0.6;
// A gap between two digits this share as wide as a digit at least, and of the line's height (a
// mask that kept a thin part of each digit has narrow glyphs far apart), holds a separator or a
// digit.
constexpr double LOST_DIGIT_GAP = 0.9;
constexpr double LOST_DIGIT_HEIGHT = 0.6;
// A figure's only glyph this share as wide as its height can be two narrow digits joined (a 7
// whose bar runs into a 1's flag).
constexpr double LONE_PAIR_WIDTH = 0.8;
// Digits drawn around a closed counter in every bold face.
bool has_counter(char digit) {
  return digit == '0' || digit == '6' || digit == '8' || digit == '9';
}

// `reading` laid against the glyphs named `named` when the OCR lost or invented one digit: the
// one place to add or drop a digit that leaves the most digits agreeing with `named`, when only
// one place does. UNSETTLED stands for a glyph that the reading says nothing about; an empty
// string when the reading cannot be laid against the glyphs.
std::string aligned(const std::string& reading, const std::string& named) {
  if (reading.size() == named.size()) return reading;
  std::vector<std::string> candidates;
  if (reading.size() + 1 == named.size()) {
    for (std::size_t gap = 0; gap <= reading.size(); ++gap) {
      candidates.push_back(reading.substr(0, gap) + UNSETTLED + reading.substr(gap));
    }
  } else if (reading.size() == named.size() + 1) {
    for (std::size_t extra = 0; extra < reading.size(); ++extra) {
      candidates.push_back(reading.substr(0, extra) + reading.substr(extra + 1));
    }
  }
  std::string best;
  int best_matches = -1;
  bool tied = false;
  // Places tied within a run of 1s (a thin 1 lost from "11") say the same of every glyph
  // outside the run, and nothing of the run's glyphs.
  const auto within_a_run = [&](const std::string& candidate) {
    for (std::size_t i = 0; i < named.size(); ++i) {
      if (candidate[i] == best[i]) continue;
      if (named[i] != '1') return false;
      for (char digit : {candidate[i], best[i]}) {
        if (digit != UNSETTLED && digit != '1') return false;
      }
    }
    return true;
  };
  for (const std::string& candidate : candidates) {
    int matches = 0;
    for (std::size_t i = 0; i < named.size(); ++i) matches += candidate[i] == named[i] ? 1 : 0;
    if (matches > best_matches) {
      best = candidate;
      best_matches = matches;
      tied = false;
    } else if (matches == best_matches && candidate != best) {
      if (tied || !within_a_run(candidate)) {
        tied = true;
        continue;
      }
      for (std::size_t i = 0; i < named.size(); ++i) {
        if (candidate[i] != best[i]) best[i] = UNSETTLED;
      }
    }
  }
  return tied ? std::string() : best;
}

// Whether `longer`'s digits begin with `first`'s; a first read of 0 (nothing readable) begins
// every figure.
bool extends(std::int64_t longer, std::int64_t first) {
  if (first == 0) return true;
  const std::string whole = std::to_string(longer);
  const std::string start = std::to_string(first);
  return whole.size() > start.size() && whole.compare(0, start.size(), start) == 0;
}

std::string only_digits(const std::string& text) {
  std::string digits;
  for (char c : text) {
    if (c >= '0' && c <= '9') digits += c;
  }
  return digits;
}

// The digits the OCR reads in `glyph` alone, prepared the `preparation`th way: at the scales
// of LONE_READ_SCALES, then thinned (a heavy face's digit alone, its counters small, is a blot
// to the OCR).
std::string read_alone(const GlyphShape& glyph, int preparation, OcrReader& ocr) {
  if (preparation < static_cast<int>(std::size(LONE_READ_SCALES))) {
    return only_digits(ocr.digits(
        typeset_glyphs({glyph}, LONE_READ_SCALES[static_cast<std::size_t>(preparation)])));
  }
  return only_digits(ocr.digits(typeset_glyphs({thinned(glyph)})));
}

// Whether glyph `index` is narrower than ONE_WIDTH of the median width of the others, two at
// least: only a 1 is, in a proportional face or a monospaced one.
bool narrow_as_a_one(const std::vector<GlyphShape>& glyphs, std::size_t index) {
  std::vector<int> widths;
  for (std::size_t k = 0; k < glyphs.size(); ++k) {
    if (k != index) widths.push_back(glyphs[k].box.width);
  }
  if (widths.size() < 2) return false;
  return glyphs[index].box.width < ONE_WIDTH * median_of(std::move(widths));
}

}  // namespace

cv::Mat figure_mask(const cv::Mat& crop, double min_height_share) {
  return clean_mask(white_mask(crop), NOISE_DOT_AREA, min_height_share);
}

cv::Mat page_of(const cv::Mat& mask) {
  cv::Mat figures;
  cv::bitwise_not(mask, figures);
  cv::Mat bordered;
  cv::copyMakeBorder(figures, bordered, BORDER, BORDER, BORDER, BORDER, cv::BORDER_CONSTANT,
                     cv::Scalar(255));
  return bordered;
}

cv::Mat prepare_number_image(const cv::Mat& crop, double min_height_share) {
  return page_of(figure_mask(crop, min_height_share));
}

std::int64_t ocr_number(const cv::Mat& crop, OcrReader& ocr, double min_height_share) {
  return digits_value(ocr.digits(prepare_number_image(crop, min_height_share)));
}

namespace {

// Every figure starts a margin inside its box, so a shape that the box's left side cuts through
// is something of the ground (a pale post or wall beside the box): never a digit, though it
// would read as a leading 1.
bool cut_by_left_side(const cv::Rect& shape) { return shape.x <= 0; }

std::vector<GlyphShape> clear_of_left_side(std::vector<GlyphShape> glyphs) {
  std::erase_if(glyphs, [](const GlyphShape& glyph) { return cut_by_left_side(glyph.box); });
  return glyphs;
}

// The glyphs of the figure that starts with the first: a glyph far beyond the one before it is
// something else in the box (a pale object of the ground), and so is everything after it.
std::vector<GlyphShape> one_figure(std::vector<GlyphShape> glyphs) {
  if (glyphs.empty()) return glyphs;
  std::vector<int> heights;
  for (const GlyphShape& glyph : glyphs) heights.push_back(glyph.box.height);
  const double gap = FIGURE_GAP * median_of(std::move(heights));
  for (std::size_t i = 1; i < glyphs.size(); ++i) {
    const cv::Rect& before = glyphs[i - 1].box;
    if (glyphs[i].box.x - (before.x + before.width) > gap) {
      glyphs.resize(i);
      break;
    }
  }
  // No digit starts below the middle of the line: such a shape is the pale edge of something
  // of the ground under the figure, wherever it stands.
  if (glyphs.size() >= 3) {
    const GlyphLine line = line_of(glyphs);
    std::erase_if(glyphs, [&](const GlyphShape& glyph) {
      return glyph.box.y > line.top + UNDER_LINE_TOP * (line.foot - line.top);
    });
  }
  // The digits of a figure share their top and their foot; a shape after them that does not
  // (a pale edge of the ground rising from below or hanging from above) ends the figure.
  while (glyphs.size() >= 2) {
    const auto [top, foot] = line_of(std::span(glyphs).first(glyphs.size() - 1));
    const double slack = OFF_LINE * (foot - top);
    const cv::Rect& last = glyphs.back().box;
    if (last.y <= top + slack && last.y + last.height >= foot - slack) break;
    glyphs.pop_back();
  }
  return glyphs;
}

// Whether `mask` holds a shape outside every glyph that is big enough to be most of a digit: a
// digit that broke apart and was left out, which no reading of the glyphs can make up for. Such
// a shape reaching into a glyph's box is a part broken off that glyph.
enum class LeftOut { none, apart, against_glyph };
LeftOut digit_left_out(const cv::Mat& mask, const std::vector<GlyphShape>& glyphs) {
  if (glyphs.empty()) return LeftOut::none;
  std::vector<int> heights;
  std::vector<int> widths;
  std::vector<int> tops;
  for (const GlyphShape& glyph : glyphs) {
    heights.push_back(glyph.box.height);
    widths.push_back(glyph.box.width);
    tops.push_back(glyph.box.y);
  }
  const double height = median_of(std::move(heights));
  const double width = median_of(std::move(widths));
  // A comma hangs from the line's foot; what is left of a digit reaches above its middle.
  const double middle = median_of(std::move(tops)) + LEFT_OUT_TOP * height;
  cv::Mat labels;
  cv::Mat stats;
  const int count = labelled_components(mask, labels, stats, 8);
  for (int k = 1; k < count; ++k) {
    const cv::Rect box = component_box(stats, k);
    const bool near = box.x + box.width >= glyphs.front().box.x - height &&
                      box.x <= glyphs.back().box.x + glyphs.back().box.width + height;
    if (box.height < LEFT_OUT_HEIGHT * height || box.width < LEFT_OUT_WIDTH * width ||
        box.y > middle || !near || cut_by_left_side(box)) {
      continue;
    }
    // By its pixels, not its box: a serif 4's diagonal broken off its stem reaches into the
    // stem's box and is still left out.
    bool in_glyph = false;
    bool against_glyph = false;
    for (const GlyphShape& glyph : glyphs) {
      const cv::Rect shared = glyph.box & box;
      if (shared.empty()) continue;
      const cv::Mat own = glyph.pixels(shared - glyph.box.tl());
      in_glyph = in_glyph || cv::countNonZero(own & (labels(shared) == k)) > 0;
      // Shorter than a digit, starting high within the rows of a 1 that stood alone and
      // reaching into its box: broken off it (a 4's diagonal, the 1 its stem). Pale ground
      // comes from above or below, or lies low beside a serif's foot.
      const double slack = BROKEN_OFF_SLACK * height;
      const bool within_rows = box.y >= glyph.box.y - slack &&
                               box.y <= glyph.box.y + BROKEN_OFF_TOP * glyph.box.height &&
                               box.y + box.height <= glyph.box.y + glyph.box.height + slack;
      against_glyph = against_glyph ||
                      (glyph.cut_from.empty() && within_rows &&
                       box.height < BROKEN_OFF_HEIGHT * height && classify_digit(glyph) == '1');
    }
    if (!in_glyph) return against_glyph ? LeftOut::against_glyph : LeftOut::apart;
  }
  return LeftOut::none;
}

// How far `shape`'s top lies above the line of `glyphs` and its foot below it (negative when
// within), against the slack a digit of the line may lie off it.
struct LineOffsets {
  double above;
  double below;
  double slack;
};

LineOffsets offsets_from_line(const cv::Rect& shape, const std::vector<GlyphShape>& glyphs) {
  const auto [top, foot] = line_of(glyphs);
  return {static_cast<double>(top - shape.y), static_cast<double>(shape.y + shape.height - foot),
          SUNK * (foot - top)};
}

// Whether `shape`'s top or foot lies more than a little off the line of `glyphs` (which need
// three for their medians to be the line).
bool stands_off_line(const cv::Rect& shape, const std::vector<GlyphShape>& glyphs) {
  if (glyphs.size() < 3) return false;
  const LineOffsets off = offsets_from_line(shape, glyphs);
  return std::abs(off.above) > off.slack || std::abs(off.below) > off.slack;
}

// Whether the crop's reading `first` bears out the glyphs cut from touching digits: it has a
// digit for every glyph, or it lacks only a glyph the classifier names 1 away from the cut ones
// (the OCR drops a thin 1 beside wide digits) and names each cut glyph as the classifier does.
bool crop_counts_cut(const std::string& first, const std::string& network,
                     const std::vector<GlyphShape>& glyphs) {
  if (first.size() == glyphs.size()) return true;
  if (first.size() + 1 != glyphs.size()) return false;
  const std::string laid = aligned(first, network);
  if (laid.size() != glyphs.size()) return false;
  for (std::size_t i = 0; i < glyphs.size(); ++i) {
    const bool lacking = laid[i] == UNSETTLED;
    if (lacking && (network[i] != '1' || !glyphs[i].cut_from.empty())) return false;
    if (!lacking && !glyphs[i].cut_from.empty() && laid[i] != network[i]) return false;
  }
  return true;
}

// The classifier's digits for the two halves of `glyph` cut as touching digits, each fitting its
// half; nothing when it does not come apart so.
std::optional<std::vector<GlyphShape>> halves_named(const GlyphShape& glyph, std::string& names) {
  std::vector<GlyphShape> cut = cut_glyph(glyph, 2);
  if (cut.size() != 2) return std::nullopt;
  names.clear();
  for (const GlyphShape& half : cut) {
    const char digit = classify_digit(half);
    if (!digit_fits(digit, half)) return std::nullopt;
    names += digit;
  }
  return cut;
}

// Whether `glyph` alone reads as `digits` at one of LONE_READ_SCALES.
bool reads_alone_as(const GlyphShape& glyph, const std::string& digits, OcrReader& ocr) {
  return std::any_of(std::begin(LONE_READ_SCALES), std::end(LONE_READ_SCALES), [&](double scale) {
    return only_digits(ocr.digits(typeset_glyphs({glyph}, scale))) == digits;
  });
}

// Whether each of `halves` alone reads as the digit of `names` in its place. The OCR takes some
// pairs alone for one digit (a 7 whose foot touches a 1 reads as 7), where each half by itself
// is plain.
bool halves_read_alone(std::span<const GlyphShape> halves, const std::string& names,
                       OcrReader& ocr) {
  for (std::size_t i = 0; i < halves.size(); ++i) {
    if (!reads_alone_as(halves[i], std::string(1, names[i]), ocr)) return false;
  }
  return true;
}

// The shape of touching digits `from`, put back together from the glyphs cut from it (each
// lying within it).
GlyphShape put_together(std::span<const GlyphShape> pieces, const cv::Rect& from) {
  GlyphShape whole;
  whole.box = from;
  whole.pixels = cv::Mat::zeros(from.size(), CV_8UC1);
  for (const GlyphShape& piece : pieces) {
    if ((piece.box & from) != piece.box || piece.pixels.size() != piece.box.size()) continue;
    piece.pixels.copyTo(whole.pixels(piece.box - from.tl()));
  }
  return whole;
}

// Whether every shape of touching digits alone reads as the digits the classifier names the
// glyphs cut from it, or each of those glyphs alone as its own: the count the cut guessed,
// borne out where the crop's reading lost a digit of the pair ("44" read as 4).
bool cuts_read_alone(const std::vector<GlyphShape>& glyphs, const std::string& network,
                     OcrReader& ocr) {
  std::size_t begin = 0;
  while (begin < glyphs.size()) {
    const cv::Rect from = glyphs[begin].cut_from;
    std::size_t end = begin + 1;
    while (end < glyphs.size() && !from.empty() && glyphs[end].cut_from == from) ++end;
    if (!from.empty()) {
      const std::span<const GlyphShape> pieces(glyphs.data() + begin, end - begin);
      const std::string names = network.substr(begin, end - begin);
      if (!reads_alone_as(put_together(pieces, from), names, ocr) &&
          !halves_read_alone(pieces, names, ocr)) {
        return false;
      }
    }
    begin = end;
  }
  return true;
}

// `glyphs` with each one of `maybe_two` cut in two, where that glyph alone reads as the two
// digits the classifier names its halves, or else each half alone as its digit; nothing when
// one does not.
std::optional<std::vector<GlyphShape>> pairs_cut(const std::vector<GlyphShape>& glyphs,
                                                 const std::vector<bool>& maybe_two,
                                                 OcrReader& ocr) {
  std::vector<GlyphShape> halved;
  for (std::size_t i = 0; i < glyphs.size(); ++i) {
    if (!maybe_two[i]) {
      halved.push_back(glyphs[i]);
      continue;
    }
    std::string names;
    auto halves = halves_named(glyphs[i], names);
    if (!halves) return std::nullopt;
    if (!reads_alone_as(glyphs[i], names, ocr) && !halves_read_alone(*halves, names, ocr)) {
      return std::nullopt;
    }
    halved.insert(halved.end(), halves->begin(), halves->end());
  }
  return halved;
}

// Where `laid`, `reading` with one digit dropped, may have dropped a 1 beside a glyph wide
// enough to have a thin 1 joined to it (a heavy face's "18" in one shape): that glyph, and the
// 1 was no digit the OCR invented.
std::optional<std::size_t> one_dropped_beside_wide(const std::string& reading,
                                                   const std::string& laid,
                                                   const std::vector<GlyphShape>& glyphs) {
  if (laid.size() != glyphs.size()) return std::nullopt;
  for (std::size_t dropped = 0; dropped < reading.size(); ++dropped) {
    if (reading[dropped] != '1' ||
        reading.substr(0, dropped) + reading.substr(dropped + 1) != laid) {
      continue;
    }
    // The glyphs on either side of the dropped place.
    if (dropped > 0 && wide_enough_for_a_joined_one(glyphs, dropped - 1)) return dropped - 1;
    if (dropped < glyphs.size() && wide_enough_for_a_joined_one(glyphs, dropped)) return dropped;
  }
  return std::nullopt;
}

// Whether `glyph`, read as `digit`, is that digit with a 1 joined to it: cut in two, its halves
// are the 1 and the digit (`names`, in their order), to the classifier and each read alone.
bool joined_one(const GlyphShape& glyph, char digit, OcrReader& ocr, std::string& names) {
  const auto halves = halves_named(glyph, names);
  if (!halves || (names != std::string{'1', digit} && names != std::string{digit, '1'})) {
    return false;
  }
  return halves_read_alone(*halves, names, ocr);
}

// The glyph nearest `index` whose digit stands, for a glyph in doubt to be read between two
// copies of: one that is a digit of its own, and no 1 where another will do (a 1 between 1s
// is a row of strokes again).
std::optional<std::size_t> flanking_digit(const std::vector<GlyphShape>& glyphs,
                                          const std::string& standing,
                                          const std::vector<bool>& maybe_two, std::size_t index) {
  std::optional<std::size_t> nearest;
  std::optional<std::size_t> nearest_one;
  const auto distance = [&](std::size_t j) { return j > index ? j - index : index - j; };
  for (std::size_t j = 0; j < glyphs.size(); ++j) {
    if (j == index || standing[j] == UNSETTLED || maybe_two[j] || !glyphs[j].cut_from.empty()) {
      continue;
    }
    auto& best = standing[j] == '1' ? nearest_one : nearest;
    if (!best || distance(j) < distance(*best)) best = j;
  }
  return nearest ? nearest : nearest_one;
}

}  // namespace

std::optional<std::int64_t> read_glyph_digits(const std::vector<GlyphShape>& glyphs,
                                              const std::string& first, OcrReader& ocr) {
  // No glyph to hold the reading against; the OCR finds no digits on such a page either.
  if (glyphs.empty()) return digits_value(first);
  // A glyph's digit stands when the classifier and one of the OCR's readings name it and the
  // glyph's holes allow it. The readings: the crop, then the glyphs alone in a row, then each
  // glyph still in doubt by itself.
  std::string network;
  for (const GlyphShape& glyph : glyphs) network += classify_digit(glyph);
  std::string standing(glyphs.size(), UNSETTLED);
  std::vector<std::string> seen(glyphs.size());  // the OCR's digits for each glyph so far
  // What the crop's own reading saw at each glyph: of a glyph cut from touching digits, with an
  // edge of its neighbour in it (a 1 beside a 0 looks like a 4), no other reading sees the digit
  // as drawn, so only the crop's digit can stand there.
  std::string crop_saw(glyphs.size(), UNSETTLED);
  const auto settle = [&](std::size_t i, char digit) {
    seen[i] += digit;
    if (!glyphs[i].cut_from.empty() && crop_saw[i] != UNSETTLED && digit != crop_saw[i]) return;
    if (digit != network[i] || !digit_fits(digit, glyphs[i])) return;
    // A 3 with a flat top looks much like a 5 to the classifier and the OCR both, but its bar
    // runs down from the other end.
    if (digit == '5' && bar_runs_down_from_its_right(glyphs[i])) return;
    standing[i] = digit;
  };
  // A glyph that may be two digits joined is read only alone, where the OCR tells whether it
  // holds one digit or two. A digit more than the glyphs is one the OCR invented, unless such a
  // glyph is there: then no digit can be told apart as the invented one.
  std::vector<bool> maybe_two(glyphs.size());
  for (std::size_t i = 0; i < glyphs.size(); ++i) maybe_two[i] = wide_enough_for_two(glyphs, i);
  const bool wide_alone =
      glyphs.size() == 1 && glyphs[0].box.width >= LONE_PAIR_WIDTH * glyphs[0].box.height;
  if (wide_alone && first.size() == 2) maybe_two[0] = true;
  std::vector<bool> one_joined(glyphs.size());  // a reading saw a 1 joined to the glyph
  const auto wide = std::find(maybe_two.begin(), maybe_two.end(), true);
  const bool maybe_joined = wide != maybe_two.end();
  // Where the crop itself (or else the row of glyphs alone) reads one digit more than the
  // glyphs and one glyph alone may be two, that glyph is cut in two: the readings are laid
  // against the glyphs with the pair in its place, and the pair stands when read alone as the
  // two digits the classifier names its halves.
  std::string halves;
  const std::size_t pair_at = static_cast<std::size_t>(wide - maybe_two.begin());
  const auto pairs = static_cast<std::size_t>(std::count(maybe_two.begin(), maybe_two.end(), true));
  const bool one_maybe_two = pairs == 1;
  // The crop reads a digit more for each of several glyphs that may be two: each is cut in two
  // and the halves read as digits of their own, where alone it reads as the two digits the
  // classifier names its halves.
  if (pairs > 1 && first.size() == glyphs.size() + pairs) {
    const auto halved = pairs_cut(glyphs, maybe_two, ocr);
    if (!halved) return std::nullopt;
    return read_glyph_digits(*halved, first, ocr);
  }
  std::vector<GlyphShape> halves_cut;
  const auto name_halves = [&] {
    auto cut = halves_named(glyphs[pair_at], halves);
    if (!cut) {
      halves.clear();
      return;
    }
    halves_cut = std::move(*cut);
  };
  if (one_maybe_two && first.size() == glyphs.size() + 1) name_halves();
  bool pair_stands = false;
  const auto take_pair = [&](const std::string& reading) {
    if (halves.empty() || reading.size() != glyphs.size() + 1) return;
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
      if (i != pair_at && standing[i] == UNSETTLED) settle(i, reading[i < pair_at ? i : i + 1]);
    }
  };
  const auto take = [&](const std::string& reading) {
    take_pair(reading);
    std::string laid =
        reading.size() > glyphs.size() && maybe_joined ? std::string() : aligned(reading, network);
    if (reading.size() == glyphs.size() + 1) {
      // The reading saw a 1 and that digit there: the glyph stands only alone, the others as
      // the reading has them.
      if (const auto wide_one = one_dropped_beside_wide(reading, laid, glyphs)) {
        laid[*wide_one] = UNSETTLED;
        one_joined[*wide_one] = true;
      }
    }
    if (laid.size() == glyphs.size()) {
      for (std::size_t i = 0; i < glyphs.size(); ++i) {
        if (standing[i] != UNSETTLED || laid[i] == UNSETTLED) continue;
        // A glyph that may be two stands only alone, but what the figure saw there still
        // holds a lone reading of it to account.
        if (maybe_two[i]) {
          seen[i] += laid[i];
        } else {
          settle(i, laid[i]);
        }
      }
    }
    return standing.find(UNSETTLED) == std::string::npos;
  };
  const auto value = [&]() -> std::optional<std::int64_t> {
    std::string digits;
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
      if (i == pair_at && pair_stands) {
        digits += halves;
      } else {
        // Wider than a digit by a 1's width, it may hold a 1 that every reading missed: that
        // its halves alone read as one leaves the figure in doubt (a 9's can, as a 1 and a 9).
        // A 1 that a reading saw joined to it stands where its halves bear it out; otherwise
        // the figure is a digit short.
        const bool room_for_a_one =
            !maybe_two[i] && (wide_enough_for_a_joined_one(glyphs, i) || wide_alone);
        if ((room_for_a_one || one_joined[i]) && standing[i] != '1') {
          std::string both;
          if (joined_one(glyphs[i], standing[i], ocr, both)) {
            if (!one_joined[i]) return std::nullopt;
            digits += both;
            continue;
          }
        }
        if (one_joined[i]) return std::nullopt;
        digits += standing[i];
      }
    }
    // No figure of the game starts with a 0: that glyph is another digit whose counters the
    // mask lost (an 8 taken for a 0).
    if (digits.size() > 1 && digits[0] == '0') return std::nullopt;
    return digits_value(digits);
  };
  if (halves.empty()) {
    // Where the glyphs were cut from digits touching, at a count guessed from widths, the row
    // of glyphs reads the cut glyphs and cannot confirm that count: the crop's own reading
    // must, or else each shape of touching digits read alone.
    const bool cut = std::any_of(glyphs.begin(), glyphs.end(),
                                 [](const GlyphShape& glyph) { return !glyph.cut_from.empty(); });
    if (cut && !crop_counts_cut(first, network, glyphs) && !cuts_read_alone(glyphs, network, ocr)) {
      return std::nullopt;
    }
  }
  if (take(first)) return value();
  for (std::size_t i = 0; i < glyphs.size(); ++i) {
    if (!seen[i].empty()) crop_saw[i] = seen[i][0];
  }
  const std::string in_a_row = only_digits(ocr.digits(typeset_glyphs(glyphs)));
  if (take(in_a_row)) return value();
  // The glyphs alone, with no separator or speck to invent a digit from, read as one digit
  // more: the wide glyph is two, whatever it reads as by itself.
  if (maybe_joined && in_a_row.size() == glyphs.size() + 1 && halves.empty()) {
    if (one_maybe_two) name_halves();
    if (halves.empty()) return std::nullopt;
    take_pair(in_a_row);  // the row laid against the glyphs with the pair in its place
  }
  if (static_cast<std::size_t>(std::count(standing.begin(), standing.end(), UNSETTLED)) >
      MAX_LONE_READS) {
    return std::nullopt;
  }
  for (std::size_t i = 0; i < glyphs.size(); ++i) {
    if (standing[i] != UNSETTLED) continue;
    if (i == pair_at && !halves.empty()) {
      std::string one_digit;
      for (double scale : LONE_READ_SCALES) {
        const std::string alone = only_digits(ocr.digits(typeset_glyphs({glyphs[i]}, scale)));
        if (alone == halves) pair_stands = true;
        if (pair_stands) break;
        if (alone.size() == 1 && one_digit.empty()) one_digit = alone;
      }
      // Alone it reads as one digit or none, where the crop and the row of glyphs both count
      // the pair, or the crop saw there the very two digits the classifier names the halves (a
      // 7 and the 1 its bar runs into): each half alone must then read as its digit.
      const bool crop_saw_halves =
          first.size() == glyphs.size() + 1 && first.compare(pair_at, 2, halves) == 0;
      if (!pair_stands && first.size() == glyphs.size() + 1 &&
          (in_a_row.size() == glyphs.size() + 1 || crop_saw_halves)) {
        pair_stands = halves_read_alone(halves_cut, halves, ocr);
      }
      if (pair_stands) {
        standing[i] = halves[0];  // the place stands for both digits
        continue;
      }
      // Alone it is one digit: the crop's extra digit was invented, unless the row of glyphs
      // saw it too, or the crop saw the halves' digits there.
      if (in_a_row.size() == glyphs.size() + 1 || one_digit.empty() || crop_saw_halves) {
        return std::nullopt;
      }
      settle(i, one_digit[0]);
      if (standing[i] == UNSETTLED) return std::nullopt;
      continue;
    }
    // Read alone as another digit than the figure's readings saw, a glyph off the line (a digit
    // joined to something of the ground), cut from touching digits (with an edge of its
    // neighbour: a 1 beside a 0 looks like a 4) or with a counter the mask broke open (a 6 that
    // looks like a 5) is in doubt: the classifier is as misled as the OCR.
    const std::string in_figure = seen[i];
    const bool broken_open = counter_broken_open(glyphs[i]);
    const bool as_it_stands =
        !stands_off_line(glyphs[i].box, glyphs) && glyphs[i].cut_from.empty() && !broken_open;
    // The digit with a counter that the glyph is with its breaks closed, if any.
    char closed_digit = UNSETTLED;
    if (broken_open) {
      const GlyphShape closed = breaks_closed(glyphs[i]);
      const char digit = classify_digit(closed);
      if (has_counter(digit) && digit_fits(digit, closed)) closed_digit = digit;
    }
    for (int preparation = 0; preparation < LONE_PREPARATIONS; ++preparation) {
      const std::string alone = read_alone(glyphs[i], preparation, ocr);
      if (alone.size() != 1) continue;
      if (!as_it_stands && in_figure.find_first_not_of(alone[0]) != std::string::npos) {
        seen[i] += alone[0];
        continue;
      }
      settle(i, alone[0]);
      if (standing[i] != UNSETTLED) break;
      // Every reading, the figure's and the glyph's own, sees the digit that the classifier
      // names the glyph with its breaks closed (a 6 whose counter a valley cut open, which by
      // its open shape is a 5).
      if (closed_digit != UNSETTLED && !in_figure.empty() && alone[0] == closed_digit) {
        standing[i] = alone[0];
        break;
      }
    }
    // Alone the OCR takes a plain stroke for no digit at all (a 1 with a small flag): between
    // two copies of a digit that stands it reads it as one of the line. Only a 1's stroke that
    // the figure's readings saw as a 1 or nothing: any other shape the OCR reads as nothing
    // alone is one it guesses at in a row.
    if (standing[i] == UNSETTLED && network[i] == '1' && as_it_stands &&
        narrow_as_a_one(glyphs, i) && seen[i].size() == in_figure.size() &&
        in_figure.find_first_not_of('1') == std::string::npos) {
      if (const auto beside = flanking_digit(glyphs, standing, maybe_two, i)) {
        const std::string flanked =
            only_digits(ocr.digits(typeset_glyphs({glyphs[*beside], glyphs[i], glyphs[*beside]})));
        if (flanked.size() == 3 && flanked[0] == standing[*beside] &&
            flanked[2] == standing[*beside]) {
          settle(i, flanked[1]);
          if (standing[i] == UNSETTLED) seen[i] = in_figure;
        }
      }
    }
    // The OCR keeps seeing a counter that the glyph does not have (a 5 taken for a 9): the
    // shape and the classifier outvote it, where the shape is a 5's, open right below its bar
    // and left below its middle, and not a counter the mask broke open (a 6's or an 8's hairline
    // lost; a 6 whose bowl came apart from its stem is still inked down its left). An 8 seen is two
    // counters, no 5's bowl: the mask lost more of an 8 than its breaks.
    const auto one_counter = [](char digit) { return has_counter(digit) && digit != '8'; };
    const bool counters_only =
        !seen[i].empty() && std::all_of(seen[i].begin(), seen[i].end(), one_counter);
    // So too where a 5 touches its neighbour: the figure's readings see a counter where they
    // meet (a 5 touching a 4 read as 9 or 8), or the row of cut glyphs a 5, while the 5 cut
    // from it reads as a 5 alone each time. A 3 seen instead is a 5's bar with its hairline
    // lost, unless the bar runs down from its right end as a flat-topped 3's does.
    const std::string lone = seen[i].substr(in_figure.size());
    const bool three_seen = in_figure.find('3') != std::string::npos;
    const auto counter_five_or_three = [](char digit) {
      return has_counter(digit) || digit == '5' || digit == '3';
    };
    const bool fives_alone =
        !glyphs[i].cut_from.empty() && !in_figure.empty() &&
        (three_seen || std::any_of(in_figure.begin(), in_figure.end(), has_counter)) &&
        std::all_of(in_figure.begin(), in_figure.end(), counter_five_or_three) && !lone.empty() &&
        lone.find_first_not_of('5') == std::string::npos &&
        (!three_seen || !bar_runs_down_from_its_right(glyphs[i]));
    if (standing[i] == UNSETTLED && glyphs[i].holes == 0 && (counters_only || fives_alone) &&
        network[i] == '5' && open_below_top_right(glyphs[i]) && open_left_below_middle(glyphs[i]) &&
        !broken_open) {
      standing[i] = '5';
    }
    // The OCR keeps seeing a 3 where a 5 lost the hairline under its bar: the open side below
    // the bar and the classifier outvote it, unless the bar runs down from its right end, as a
    // flat-topped 3's does, open there as well.
    const auto only_seen = [&](char digit) {
      return !seen[i].empty() && seen[i].find_first_not_of(digit) == std::string::npos;
    };
    const bool threes_only = only_seen('3');
    if (standing[i] == UNSETTLED && glyphs[i].holes == 0 && threes_only && network[i] == '5' &&
        open_below_top_right(glyphs[i]) && !bar_runs_down_from_its_right(glyphs[i])) {
      standing[i] = '5';
    }
    // The OCR sees a counter in some readings and a 3 in others (a small 5 read as 9, then 3):
    // the shape outvotes both where it rules out each, as the two checks above do.
    const auto counter_or_three = [&](char digit) { return one_counter(digit) || digit == '3'; };
    const bool counters_or_threes =
        !seen[i].empty() && std::all_of(seen[i].begin(), seen[i].end(), counter_or_three);
    if (standing[i] == UNSETTLED && glyphs[i].holes == 0 && counters_or_threes &&
        network[i] == '5' && open_below_top_right(glyphs[i]) && open_left_below_middle(glyphs[i]) &&
        !bar_runs_down_from_its_right(glyphs[i]) && !broken_open) {
      standing[i] = '5';
    }
    // The OCR sees a 1 in every reading, the figure's and the glyph's own, where the classifier
    // names another digit (a heavy face's flagged 1 taken for a 4), and the glyph is as narrow
    // beside the line's other digits as only a 1 is: the shape and the OCR outvote it. Alone
    // it must read as a 1 too: a 7 whose bar the mask lost is a stroke the figure's readings
    // take for a 1, but alone it reads as nothing. A 4 with a crossbar beside its stem is a 4
    // whose thin diagonal the masks lost, no 1.
    const bool read_alone_as_digit = seen[i].size() > in_figure.size();
    const bool ones_only = read_alone_as_digit && seen[i].size() >= 2 && only_seen('1');
    if (standing[i] == UNSETTLED && glyphs[i].holes == 0 && ones_only &&
        narrow_as_a_one(glyphs, i) && !(network[i] == '4' && crossbar_beside_stem(glyphs[i]))) {
      standing[i] = '1';
    }
    // The OCR sees a 1 in every reading where the classifier names a 7 whose stroke leans as no
    // 1 does: the mask lost the 7's thin bar.
    if (standing[i] == UNSETTLED && glyphs[i].holes == 0 && only_seen('1') && network[i] == '7' &&
        as_it_stands && leans_as_a_seven(glyphs[i])) {
      standing[i] = '7';
    }
    // The OCR sees a 3 in most readings where the classifier names a 5 (a 3 of a face unlike
    // those it learnt from): the OCR and the shape outvote it, where the shape is a 3's, open on
    // the left above its middle, where a 5's stem runs down from its bar, and either inked on the
    // right below its top (a round 3) or with its bar running down from its right end (a flat
    // top).
    const auto threes = static_cast<std::size_t>(std::count(seen[i].begin(), seen[i].end(), '3'));
    if (standing[i] == UNSETTLED && glyphs[i].holes == 0 && network[i] == '5' && as_it_stands &&
        threes >= 2 && 2 * threes > seen[i].size() && open_left_above_middle(glyphs[i]) &&
        (!open_below_top_right(glyphs[i]) || bar_runs_down_from_its_right(glyphs[i]))) {
      standing[i] = '3';
    }
    if (standing[i] == UNSETTLED) return std::nullopt;
    // A glyph that may be two digits stands as one only where its halves alone do not read as
    // the digits the classifier names them: the OCR takes a 7 whose foot touches a 1 for a 7,
    // in the figure and alone. (One that a reading saw a 1 joined to stands only with that 1.)
    if (maybe_two[i] && !one_joined[i]) {
      std::string names;
      const auto cut = halves_named(glyphs[i], names);
      if (cut && halves_read_alone(*cut, names, ocr)) return std::nullopt;
    }
  }
  return value();
}

namespace {

// Whether `shape` stands off the line of `glyphs` (three at least, for their medians to be the
// line): over its top and below its foot both, or far beyond one of them. No digit of the line
// does, as digits share their top and foot, but one joined to something pale of the ground does
// (a comma grown into a streak), or that alone.
bool off_line(const cv::Rect& shape, const std::vector<GlyphShape>& glyphs) {
  if (glyphs.size() < 3) return false;
  const auto [above, below, slack] = offsets_from_line(shape, glyphs);
  return (above > slack && below > slack) || above > 2 * slack || below > 2 * slack;
}

// `glyphs` with the ones cut from a single shape of touching digits cut again, into `more`
// digits more (or fewer, when negative); nothing when they are not from one shape or the shape
// does not come apart so.
std::optional<std::vector<GlyphShape>> cut_again(const cv::Mat& cleaned,
                                                 const std::vector<GlyphShape>& glyphs, int more) {
  std::optional<cv::Rect> shape;
  std::size_t begin = glyphs.size();
  std::size_t end = 0;
  for (std::size_t i = 0; i < glyphs.size(); ++i) {
    const cv::Rect& from = glyphs[i].cut_from;
    if (from.empty()) continue;
    if (shape && *shape != from) return std::nullopt;
    shape = from;
    begin = std::min(begin, i);
    end = i + 1;
  }
  if (!shape) return std::nullopt;
  const int parts = static_cast<int>(end - begin) + more;
  if (parts < 2) return std::nullopt;
  GlyphShape whole;
  whole.box = *shape;
  whole.pixels = cleaned(*shape).clone();
  std::vector<GlyphShape> pieces = cut_glyph(whole, parts);
  if (pieces.size() != static_cast<std::size_t>(parts)) return std::nullopt;
  std::vector<GlyphShape> out(glyphs.begin(), glyphs.begin() + static_cast<std::ptrdiff_t>(begin));
  for (GlyphShape& piece : pieces) out.push_back(std::move(piece));
  out.insert(out.end(), glyphs.begin() + static_cast<std::ptrdiff_t>(end), glyphs.end());
  return out;
}

// Whether a gap between two of `glyphs` could hold a digit of their width where no separator
// stands: one with a multiple of three digits after it (counting a glyph that may be two digits
// touching either way). Nothing in the mask is left of a digit that it lost whole (a thin 0 too
// dim for it), but its place is. Only gaps between two digits other than 1s count: a 1 of
// tabular figures stands far from its neighbours.
bool digit_lost_between(const std::vector<GlyphShape>& glyphs) {
  if (glyphs.size() < 2) return false;
  std::vector<bool> maybe_two(glyphs.size());
  int widest = 0;
  for (std::size_t i = 0; i < glyphs.size(); ++i) {
    maybe_two[i] = wide_enough_for_two(glyphs, i);
    if (!maybe_two[i]) widest = std::max(widest, glyphs[i].box.width);
  }
  std::vector<bool> wide(glyphs.size());
  std::vector<int> widths;
  for (std::size_t i = 0; i < glyphs.size(); ++i) {
    wide[i] = glyphs[i].box.width >= ONE_WIDTH * widest && classify_digit(glyphs[i]) != '1';
    if (wide[i] && !maybe_two[i]) widths.push_back(glyphs[i].box.width);
  }
  if (widths.size() < 2) return false;
  const GlyphLine line = line_of(glyphs);
  const double room = std::max(LOST_DIGIT_GAP * median_of(std::move(widths)),
                               LOST_DIGIT_HEIGHT * (line.foot - line.top));
  for (std::size_t i = 1; i < glyphs.size(); ++i) {
    const cv::Rect& before = glyphs[i - 1].box;
    const int gap = glyphs[i].box.x - (before.x + before.width);
    if (!wide[i - 1] || !wide[i] || gap < room) continue;
    const std::size_t after = glyphs.size() - i;
    const auto pairs = static_cast<std::size_t>(
        std::count(maybe_two.begin() + static_cast<std::ptrdiff_t>(i), maybe_two.end(), true));
    bool separator_fits = false;
    for (std::size_t digits = after; digits <= after + pairs; ++digits) {
      separator_fits = separator_fits || digits % 3 == 0;
    }
    if (!separator_fits) return true;
  }
  return false;
}

// A mask as every read of it needs it: cleaned once, the glyphs of its figure, and whether a
// digit was left out of them (counted when first asked).
struct MaskFigure {
  const cv::Mat& mask;
  cv::Mat cleaned;
  std::vector<GlyphShape> line;
  std::vector<GlyphShape> glyphs;
  std::optional<LeftOut> left_out;
};

MaskFigure mask_figure(const cv::Mat& mask, int min_height) {
  MaskFigure figure{mask, clean_mask(mask), {}, {}, std::nullopt};
  figure.line = clear_of_left_side(digit_glyphs(figure.cleaned, min_height));
  figure.glyphs = one_figure(figure.line);
  return figure;
}

LeftOut left_out_of(MaskFigure& figure) {
  if (!figure.left_out) figure.left_out = digit_left_out(figure.cleaned, figure.glyphs);
  return *figure.left_out;
}

// The figure of a mask read glyph by glyph; nothing when a glyph stays in doubt.
std::optional<std::int64_t> read_glyphs(MaskFigure& figure, OcrReader& ocr) {
  const std::vector<GlyphShape>& glyphs = figure.glyphs;
  if (left_out_of(figure) != LeftOut::none || digit_lost_between(glyphs)) return std::nullopt;
  // A glyph off the line is no digit as it stands: read as one it makes a digit up, left out
  // it may take a real one with it.
  if (std::any_of(glyphs.begin(), glyphs.end(),
                  [&](const GlyphShape& glyph) { return off_line(glyph.box, glyphs); })) {
    return std::nullopt;
  }
  const std::string first = only_digits(
      ocr.digits(page_of(clean_mask(figure.mask, NOISE_DOT_AREA, LOOT_MIN_HEIGHT_SHARE))));
  // A figure ended at a gap (a wide face's separator) may lack its last digits: glyphs beyond
  // the gap that stand on its line, digits more to the crop's reading, leave it in doubt. One
  // such glyph, or one digit more, is something of the ground; a group of digits is two at least.
  if (!glyphs.empty()) {
    const int end = glyphs.back().box.x + glyphs.back().box.width;
    const auto on_line_beyond =
        std::count_if(figure.line.begin(), figure.line.end(), [&](const GlyphShape& glyph) {
          return glyph.box.x >= end && !off_line(glyph.box, glyphs);
        });
    if (on_line_beyond >= 2 && first.size() >= glyphs.size() + 2) return std::nullopt;
  }
  // The crop counts one digit more or fewer than the glyphs cut from touching digits: the
  // shape is cut again at the crop's count, and the glyphs must then agree as ever.
  const int more = static_cast<int>(first.size()) - static_cast<int>(glyphs.size());
  if (more == 1 || more == -1) {
    if (const auto again = cut_again(figure.cleaned, glyphs, more)) {
      return read_glyph_digits(*again, first, ocr);
    }
  }
  return read_glyph_digits(glyphs, first, ocr);
}

// Where the glyphs of `found` stand that `glyphs` have none at: nowhere, only beyond the ends
// of `glyphs` or sunk below their line (perhaps something pale of the ground), or also between
// two of them on their line (a digit that `glyphs` lost).
enum class Extra { none, beyond, between };

// Whether `shape` sits lower than the line of `glyphs`, its top and its foot both: a comma
// grown into something of the ground, since no digit hangs below its neighbours' foot.
bool sunk_below_line(const cv::Rect& shape, const std::vector<GlyphShape>& glyphs) {
  const auto [above, below, slack] = offsets_from_line(shape, glyphs);
  return -above > slack && below > slack;
}

// Whether `shape`'s top lies below the line's top of `glyphs` or its foot far above their
// foot: shorter than any digit of the line, as the digits share their top.
bool short_of_line(const cv::Rect& shape, const std::vector<GlyphShape>& glyphs) {
  const auto [above, below, slack] = offsets_from_line(shape, glyphs);
  return -above > slack || -below > 2 * slack;
}

Extra extra_glyphs(const std::vector<GlyphShape>& found, const std::vector<GlyphShape>& glyphs) {
  Extra extra = Extra::none;
  for (const GlyphShape& candidate : found) {
    const bool matched = std::any_of(glyphs.begin(), glyphs.end(), [&](const GlyphShape& glyph) {
      return std::min(candidate.box.x + candidate.box.width, glyph.box.x + glyph.box.width) >
             std::max(candidate.box.x, glyph.box.x);
    });
    // Not a digit the other mask lost, which would stand on their line.
    if (matched || off_line(candidate.box, glyphs)) continue;
    const bool between = !glyphs.empty() && candidate.box.x > glyphs.front().box.x &&
                         candidate.box.x < glyphs.back().box.x;
    // Short of its own mask's line it is no digit either: pale ground grown onto a separator
    // from above or below, or a pale stripe of the ground showing through a blank, which the
    // grey would read as a 1.
    if (between && short_of_line(candidate.box, found)) continue;
    if (between && !sunk_below_line(candidate.box, glyphs)) return Extra::between;
    extra = Extra::beyond;
  }
  return extra;
}

// Whether a glyph of `found` that `glyphs` have none at, beyond their ends, stands on the line
// of `found` as a digit does, top and foot: a digit that `glyphs` lost, whose figure then lacks
// it, rather than something pale of the ground.
bool digit_beyond(const std::vector<GlyphShape>& found, const std::vector<GlyphShape>& glyphs) {
  if (glyphs.empty()) return false;
  return std::any_of(found.begin(), found.end(), [&](const GlyphShape& candidate) {
    const bool beyond = candidate.box.x + candidate.box.width <= glyphs.front().box.x ||
                        candidate.box.x >= glyphs.back().box.x + glyphs.back().box.width;
    return beyond && !stands_off_line(candidate.box, found) &&
           digit_fits(classify_digit(candidate), candidate);
  });
}

// Whether the box `part` lies mostly within the columns of `whole`.
bool mostly_within(const cv::Rect& part, const cv::Rect& whole) {
  const int overlap =
      std::min(part.x + part.width, whole.x + whole.width) - std::max(part.x, whole.x);
  return overlap >= SPLIT_INSIDE * part.width;
}

// The one glyph of `glyphs` that `inside` holds for, or nothing if none or several.
template <typename Inside>
const GlyphShape* only_glyph(const std::vector<GlyphShape>& glyphs, Inside inside) {
  const GlyphShape* alone = nullptr;
  for (const GlyphShape& glyph : glyphs) {
    if (!inside(glyph)) continue;
    if (alone != nullptr) return nullptr;
    alone = &glyph;
  }
  return alone;
}

// How the glyphs of `white` lie within those of `grey`: each in its own, or two halves of one
// digit in one (a serif 8 the white mask broke at its thin waist: two narrow parts, close
// together, not both 1s), or otherwise several in one of about their height (perhaps digits
// that the grey joined).
enum class Split { none, halves, other };

Split split_glyphs(const std::vector<GlyphShape>& grey, const std::vector<GlyphShape>& white) {
  Split split = Split::none;
  for (const GlyphShape& whole : grey) {
    std::vector<const GlyphShape*> inside;
    for (const GlyphShape& part : white) {
      if (mostly_within(part.box, whole.box)) inside.push_back(&part);
    }
    if (inside.size() < 2) continue;
    // Far taller than its parts the shape is pale ground around the figure, no digit at all.
    int tallest_part = 0;
    for (const GlyphShape* part : inside) tallest_part = std::max(tallest_part, part->box.height);
    if (whole.box.height > SPLIT_HEIGHT * tallest_part) continue;
    const auto narrow = [&](const GlyphShape* part) {
      return part->box.width < HALF_WIDTH * whole.box.height;
    };
    const bool halves = inside.size() == 2 && narrow(inside[0]) && narrow(inside[1]) &&
                        inside[1]->box.x - (inside[0]->box.x + inside[0]->box.width) <=
                            HALVES_GAP * whole.box.height &&
                        !(classify_digit(*inside[0]) == '1' && classify_digit(*inside[1]) == '1');
    if (!halves) return Split::other;
    split = Split::halves;
  }
  return split;
}

// The glyphs of `white` far narrower than the one of `grey` each lies alone in, with that one:
// what the white kept of a digit (a 9's right half, read as 3), where the grey may have it whole
// or a pale halo around it. (A grey shape around several is pale ground joining them.)
struct KeptPart {
  const GlyphShape* part;
  const GlyphShape* whole;
};
std::vector<KeptPart> kept_parts(const std::vector<GlyphShape>& grey,
                                 const std::vector<GlyphShape>& white) {
  std::vector<KeptPart> kept;
  for (const GlyphShape& whole : grey) {
    const GlyphShape* alone = only_glyph(white, [&](const GlyphShape& part) {
      return part.box.x >= whole.box.x &&
             part.box.x + part.box.width <= whole.box.x + whole.box.width;
    });
    if (alone != nullptr && whole.box.width - alone->box.width > KEPT_STROKE * whole.box.height) {
      kept.push_back({alone, &whole});
    }
  }
  return kept;
}

// Whether the grey glyph of `kept` is the white's digit drawn whole: a shape of its own that
// shares the white's top and foot, not pale ground joined to it.
bool drawn_whole(const KeptPart& kept) {
  const cv::Rect& part = kept.part->box;
  const cv::Rect& whole = kept.whole->box;
  const double slack = WHOLE_SLACK * part.height;
  return kept.whole->cut_from.empty() && std::abs(whole.y - part.y) <= slack &&
         std::abs(whole.y + whole.height - part.y - part.height) <= slack;
}

// Whether a glyph of `white` without holes lies alone in a glyph of `grey` whose counter the
// grey kept, and which the classifier names another digit with a counter: the white mask lost
// that counter (an 8 whose hairlines broke reads as 5 to the OCR and the classifier both).
bool counter_only_grey_kept(const std::vector<GlyphShape>& grey,
                            const std::vector<GlyphShape>& white) {
  for (const GlyphShape& whole : grey) {
    if (whole.holes == 0) continue;
    const GlyphShape* alone = only_glyph(
        white, [&](const GlyphShape& part) { return mostly_within(part.box, whole.box); });
    if (alone == nullptr || alone->holes != 0) continue;
    const char kept = classify_digit(whole);
    if (has_counter(kept) && digit_fits(kept, whole) && classify_digit(*alone) != kept) {
      return true;
    }
  }
  return false;
}

// Whether the figure `white`, taken from the shapes `line`, ended before them, where the
// figure `grey` runs on past its last glyph.
bool cut_short(const std::vector<GlyphShape>& white, const std::vector<GlyphShape>& line,
               const std::vector<GlyphShape>& grey) {
  if (white.empty() || grey.empty() || white.size() == line.size()) return false;
  const cv::Rect& last = white.back().box;
  return grey.back().box.x >= last.x + last.width;
}

// Whether the values that the white and the grey read differ only at digits the white read
// as 1 from what it kept of a digit, where the grey read that digit whole as another (a 4
// whose thin diagonal the white lost leaves its stem, a 1): glyph for glyph, digit for digit.
bool differ_only_at_kept_ones(const std::vector<KeptPart>& kept,
                              const std::vector<GlyphShape>& white,
                              const std::vector<GlyphShape>& grey, std::int64_t from_white,
                              std::int64_t from_grey) {
  const std::string white_digits = std::to_string(from_white);
  const std::string grey_digits = std::to_string(from_grey);
  if (white_digits.size() != white.size() || grey_digits.size() != grey.size() ||
      white.size() != grey.size()) {
    return false;
  }
  for (std::size_t i = 0; i < white.size(); ++i) {
    if (white_digits[i] == grey_digits[i]) continue;
    const bool kept_one = white_digits[i] == '1' && grey_digits[i] != '1' &&
                          std::any_of(kept.begin(), kept.end(), [&](const KeptPart& kept_part) {
                            return kept_part.part == &white[i] && kept_part.whole == &grey[i];
                          });
    if (!kept_one) return false;
  }
  return true;
}

// Both masks read: where both give a value they must agree, unless they differ only at ones
// that the white kept of the grey's digits. The white's value stands alone only when
// `white_alone_stands`.
std::int64_t agreed_reading(MaskFigure& white, MaskFigure& grey, OcrReader& ocr,
                            bool white_alone_stands = true,
                            const std::vector<KeptPart>& kept = {}) {
  const auto from_white = read_glyphs(white, ocr);
  const auto from_grey = read_glyphs(grey, ocr);
  if (from_white && from_grey) {
    if (*from_white == *from_grey) return *from_white;
    return differ_only_at_kept_ones(kept, white.glyphs, grey.glyphs, *from_white, *from_grey)
               ? *from_grey
               : 0;
  }
  if (from_grey) return *from_grey;
  return white_alone_stands ? from_white.value_or(0) : 0;
}

}  // namespace

std::int64_t read_checked_number(const cv::Mat& crop, OcrReader& ocr) {
  const WhiteMasks masks = white_masks(crop);
  // The glyphs are cut from the mask before the height rule: a digit whose join broke (a heavy
  // face's 5) comes in pieces each lower than the rule, joined again as one glyph.
  const int min_height =
      static_cast<int>(LOOT_MIN_HEIGHT_SHARE * static_cast<double>(masks.white.rows));
  // A pale shape of the ground without the figures' dark outline (a light block beside the
  // figure, which a mask takes for a 0, or taller than the digits, for the line's measure) is
  // no part of the figure.
  const cv::Mat white_ink = outlined_only(masks.white, masks.dark);
  const cv::Mat grey_ink = outlined_only(masks.with_grey, masks.dark);
  MaskFigure white_figure = mask_figure(white_ink, min_height);
  MaskFigure grey_figure = mask_figure(grey_ink, min_height);
  const std::vector<GlyphShape>& white = white_figure.glyphs;
  const std::vector<GlyphShape>& grey = grey_figure.glyphs;
  // A part broken off a digit that the grey has: the white, which lost it whole, has even
  // less of that digit.
  if (left_out_of(grey_figure) == LeftOut::against_glyph) return 0;
  // Where the grey finds a digit between two that the white has, only the grey can be right.
  // So too where a digit the white lost left a gap wide enough to end its figure there, while
  // the grey's figure runs on past that end. A glyph only the grey finds beyond the white's
  // ends, or sunk below the white's line, is a digit the white lost or something pale of the
  // ground: the grey is read first, the white when the grey is in doubt. Otherwise the white
  // first (the grey can join neighbours or close a small counter), then the grey.
  const Extra extra = extra_glyphs(grey, white);
  if (extra == Extra::between || cut_short(white, white_figure.line, grey)) {
    return read_glyphs(grey_figure, ocr).value_or(0);
  }
  const Split split = split_glyphs(grey, white);
  // The white broke a digit in two: only the grey has it whole.
  if (split == Split::halves) return read_glyphs(grey_figure, ocr).value_or(0);
  // Neither mask's glyphs can be trusted over the other's.
  if (split == Split::other) return agreed_reading(white_figure, grey_figure, ocr);
  if (extra == Extra::beyond) {
    if (const auto value = read_glyphs(grey_figure, ocr)) return *value;
    // The grey in doubt, the white stands in only where the grey's extra glyph is no digit on
    // its line: otherwise the white's figure lacks that digit.
    if (digit_beyond(grey, white)) return 0;
    return read_glyphs(white_figure, ocr).value_or(0);
  }
  const std::vector<KeptPart> kept = kept_parts(grey, white);
  if (!kept.empty()) {
    // What the white kept of a digit can be another digit: a serif 4's stem without its thin
    // diagonal is a 1. A 1 inside a grey glyph drawn whole that the classifier names otherwise
    // keeps the white from standing alone.
    const bool named_alike = std::all_of(kept.begin(), kept.end(), [](const KeptPart& kept_part) {
      return classify_digit(*kept_part.part) != '1' || !drawn_whole(kept_part) ||
             classify_digit(*kept_part.whole) == '1';
    });
    return agreed_reading(white_figure, grey_figure, ocr, named_alike, kept);
  }
  // The white lost a counter that the grey kept: both must agree.
  if (counter_only_grey_kept(grey, white)) {
    return agreed_reading(white_figure, grey_figure, ocr, false);
  }
  if (const auto value = read_glyphs(white_figure, ocr)) return *value;
  return read_glyphs(grey_figure, ocr).value_or(0);
}

std::int64_t read_loot_value(const cv::Mat& frame, const RatioBox& box, OcrReader& ocr) {
  const std::int64_t value = read_checked_number(crop_ratio(frame, box), ocr);
  if (value >= WIDEN_BELOW) return value;
  RatioBox wider = box;
  wider.x1 = std::min(box.x1 + LOOT_WIDENING, 1.0);
  const std::int64_t widened = read_checked_number(crop_ratio(frame, wider), ocr);
  if (widened <= value) return value;
  // Only the box's right side moved: the wider read may add digits after those of the first
  // (a figure that ran past the box), never change them. Two reads that disagree are no number.
  return extends(widened, value) ? widened : 0;
}

const LootRegions& default_loot_regions() {
  static const LootRegions regions = {
      {"gold", {0.0344, 0.131, 0.195, 0.167}},
      {"elixir", {0.0344, 0.183, 0.195, 0.219}},
      {"dark", {0.0344, 0.233, 0.195, 0.269}},
  };
  return regions;
}

Loot read_resources(const cv::Mat& frame, const LootRegions& regions, OcrReader& ocr) {
  Loot loot;
  loot.gold = read_loot_value(frame, regions.at("gold"), ocr);
  loot.elixir = read_loot_value(frame, regions.at("elixir"), ocr);
  loot.dark = read_loot_value(frame, regions.at("dark"), ocr);
  return loot;
}

}  // namespace ravelin
