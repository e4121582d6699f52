#include "bot_engine_adb/screen/glyph_shapes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>
#include <utility>

#include <opencv2/imgproc.hpp>

#include "bot_engine_adb/screen/components.h"

namespace ravelin {
namespace {

// A separator (comma, point) reaches at most about half a digit's height.
constexpr double MIN_GLYPH_HEIGHT_SHARE = 0.6;
// A piece of a broken digit is at least this share of the tallest piece's height.
constexpr double MIN_PIECE_HEIGHT_SHARE = 0.35;
// A digit's bowl that broke off its stem is at least this share of the tallest piece; a
// separator is lower.
constexpr double DIGIT_PART_HEIGHT_SHARE = 0.5;
// How far beyond the line of digits a broken-off piece of a digit may reach, against the
// tallest piece's height.
constexpr double LINE_SLACK = 0.05;
// A comma's top lies lower than this share of the line's height; any part of a digit that hangs
// below the line's foot (a handwritten 7's stem) reaches higher. It is at most this share as
// wide as the line's digits; a serif 2's foot, broken off its body, is as wide as they are.
constexpr double COMMA_TOP_SHARE = 0.6;
constexpr double COMMA_WIDTH_SHARE = 0.5;
// Pale ground cut by the crop's top edge reaches at most this share of the line's height into
// it to be told from a digit's part.
constexpr double GROUND_REACH = 0.3;
// Two pieces whose columns overlap this much of the narrower one belong to one glyph.
constexpr double SAME_GLYPH_OVERLAP = 0.5;
// A serif face's 5 or 7 can lose the hairline under its bar: the bar, flat, at least this share
// of the width of the piece below it and no farther above it than this share of its height, is
// still the top of that digit.
constexpr double BAR_WIDTH_SHARE = 0.5;
constexpr double BAR_FLATNESS = 1.5;
constexpr double BAR_GAP_SHARE = 0.6;
// A digit with its bar is no taller than this against the other digits of its line.
constexpr double BAR_JOINED_HEIGHT = 1.15;
// A hole smaller than this share of the glyph's box is a speck of noise, not a counter.
constexpr double MIN_HOLE_AREA_SHARE = 0.025;
// No digit has more counters than an 8.
constexpr int MOST_HOLES = 2;
// A 0's counter runs most of the glyph's height; a 6's or a 9's about half of it or less.
constexpr double ZERO_HOLE_HEIGHT = 0.45;
// A slashed 0's stroke parts its counter in two that lie side by side, sharing this share of
// the shorter one's rows at least; an 8's two lie one above the other, sharing none.
constexpr double SIDE_BY_SIDE_ROWS = 0.15;
// A 9's counter sits above the middle and a 6's below it; a big round bowl reaches the middle.
constexpr double SIX_NINE_HOLE_CENTRE = 0.6;
// A closed 4's counter sits in its upper part.
constexpr double FOUR_HOLE_CENTRE = 0.7;
// A heavy 6's hook or 9's tail that closed onto its bowl encloses a second hole, smaller than
// the counter by these shares at most: above the counter, where an 8's upper counter is far
// bigger; below it, where an 8's is never the smaller.
constexpr double CLOSED_HOOK_SHARE = 0.3;
constexpr double CLOSED_TAIL_SHARE = 0.5;
// Between a 5's bar and its bowl (somewhere in this stretch of the glyph's height from its
// top) the right side of the glyph (a share of its width) has rows without ink, this share of
// the height at least; a 3's upper bowl keeps that side inked.
constexpr double BELOW_BAR_TOP = 0.1;
constexpr double BELOW_BAR_BOTTOM = 0.5;
constexpr double RIGHT_SIDE = 0.45;
constexpr double OPEN_RUN_SHARE = 0.06;
// A 5's mouth opens on the left side (this share of the width) somewhere in this stretch of
// its height, between the bowl's join and the tail.
constexpr double MOUTH_TOP = 0.5;
constexpr double MOUTH_BOTTOM = 0.8;
constexpr double LEFT_SIDE = 0.25;
// A 3's upper bowl opens on the left side somewhere in this stretch of its height, between its
// top arm and its middle, where a 5's stem runs down from its bar.
constexpr double UPPER_MOUTH_TOP = 0.1;
constexpr double UPPER_MOUTH_BOTTOM = 0.5;
// A row inked across this share of the glyph's width is part of a bar.
constexpr double BAR_ROW_SHARE = 0.6;
// The rows just under a bar, as a share of the glyph's height, where it runs on down.
constexpr double UNDER_BAR_ROWS = 0.15;
// A stroke runs down from a bar's right end for this many rows at least.
constexpr int RUNNING_DOWN_ROWS = 2;
// How far the ink of a glyph's top quarter lies right of its foot quarter's, against its height,
// beyond which the glyph is a 7's stroke: an upright 1 leans back by its flag (at most 0.06 in
// the faces seen), a 7 with its bar 0.03 to 0.4, the stroke alone of a 7 whose bar the mask
// lost 0.3.
constexpr double SEVEN_LEAN = 0.2;
constexpr int LEAN_ROWS = 4;  // the top and the foot are each this share (1/4) of the rows
// A 4's crossbar lies in this stretch of its height; with the diagonal lost, it still reaches
// out this share of the height beside the stem (its columns inked in this share of the
// most-inked column's rows), in two rows at least.
constexpr double CROSSBAR_TOP = 0.5;
constexpr double CROSSBAR_BOTTOM = 0.82;
constexpr double CROSSBAR_REACH = 0.07;
constexpr double STEM_SHARE = 0.6;
constexpr int CROSSBAR_ROWS = 2;
// A break of a pixel or two (in the mask) through a stroke is a flaw of the mask, not the open
// side of a digit: a 5's bowl stays open far wider. A closing this wide mends it.
constexpr int BREAK_CLOSING = 3;
// Thinning takes this share of a glyph's height off each side of its strokes.
constexpr double THINNING = 0.04;
// A row with this little ink there is blur or a stray pixel, not a stroke.
constexpr int STRAY_INK = 1;
// Thinner than any digit, a 1 included: a sliver of a shape cut off at the crop's edge.
constexpr double MIN_GLYPH_ASPECT = 0.12;
constexpr int PAGE_BORDER = 20;
// Narrower than this share of its height a glyph is a 1 or a part, no measure of a digit's width.
constexpr double NARROW_GLYPH = 0.45;
// Two digits touching are this much wider than one at least; a glyph alone as wide as this share
// of its height.
constexpr double TWO_DIGITS_WIDTH = 1.35;
constexpr double LONE_TWO_DIGITS = 0.95;
// A digit with a thin 1 joined to it is this much wider than the widest other digit at least.
constexpr double ONE_JOINED_WIDTH = 1.2;
// No digit of a bold face is this much wider than high: such a shape is digits touching.
constexpr double TOUCHING_WIDTH = 1.15;
// A shape this share of the line's pitch wider than its lone digits holds two of them.
constexpr double TOUCHING_PITCH = 0.5;
// A digit's usual width as a share of its height, for guessing how many digits touch.
constexpr double DIGIT_WIDTH = 0.7;
// A cut between touching digits goes through the column of least ink that runs through no
// counter this near its even place (as a share of a part's width), or else the least ink of all
// columns nearer.
constexpr double WIDE_CUT_SEARCH = 0.5;
constexpr double CUT_SEARCH = 0.15;

struct Piece {
  cv::Rect box;
  std::vector<int> labels;
};

int column_overlap(const cv::Rect& a, const cv::Rect& b) {
  return std::min(a.x + a.width, b.x + b.width) - std::max(a.x, b.x);
}

// The holes of `pixels` (a glyph's box) big enough to be a counter, with the largest one's
// centre height and height as shares of the box's.
struct Holes {
  int count = 0;
  double centre = 0;
  double height = 0;
  bool side_by_side = false;  // two holes sharing rows
  double lesser_share = 0;    // of two, the smaller's area against the larger's
  bool lesser_below = false;  // of two, the smaller lies below the larger
};

// The regions of background in `pixels`, labelled with one pixel of background around it, which
// joins everything outside the glyph into one region; the label of that region.
struct Background {
  cv::Mat labels;
  cv::Mat stats;
  cv::Mat centroids;
  int count = 0;
  int outside = 0;
};

Background background_of(const cv::Mat& pixels) {
  cv::Mat padded;
  cv::copyMakeBorder(pixels, padded, 1, 1, 1, 1, cv::BORDER_CONSTANT, cv::Scalar(0));
  cv::Mat background;
  cv::bitwise_not(padded, background);
  Background regions;
  regions.count =
      labelled_components(background, regions.labels, regions.stats, 4, &regions.centroids);
  regions.outside = regions.labels.at<int>(0, 0);
  return regions;
}

// Whether background region `k` is a hole big enough to be a counter.
bool counter_sized(const Background& regions, int k, const cv::Mat& pixels) {
  return k != regions.outside && regions.stats.at<int>(k, cv::CC_STAT_AREA) >=
                                     MIN_HOLE_AREA_SHARE * pixels.rows * pixels.cols;
}

Holes holes_of(const cv::Mat& pixels) {
  const Background regions = background_of(pixels);
  const cv::Mat& stats = regions.stats;
  const cv::Mat& centroids = regions.centroids;
  Holes holes;
  int largest = 0;
  std::array<cv::Rect, 2> boxes;  // of the first two holes: no allocation for every glyph
  std::array<int, 2> areas{};
  for (int k = 1; k < regions.count; ++k) {
    if (!counter_sized(regions, k, pixels)) continue;
    const int area = stats.at<int>(k, cv::CC_STAT_AREA);
    if (holes.count < 2) {
      boxes[static_cast<std::size_t>(holes.count)] = component_box(stats, k);
      areas[static_cast<std::size_t>(holes.count)] = area;
    }
    ++holes.count;
    if (area > largest) {
      largest = area;
      holes.centre = (centroids.at<double>(k, 1) - 1.0) / pixels.rows;
      holes.height = static_cast<double>(stats.at<int>(k, cv::CC_STAT_HEIGHT)) / pixels.rows;
    }
  }
  if (holes.count == 2) {
    const int shared = std::min(boxes[0].y + boxes[0].height, boxes[1].y + boxes[1].height) -
                       std::max(boxes[0].y, boxes[1].y);
    holes.side_by_side = shared >= SIDE_BY_SIDE_ROWS * std::min(boxes[0].height, boxes[1].height);
    const std::size_t lesser = areas[0] < areas[1] ? 0 : 1;
    holes.lesser_share = static_cast<double>(areas[lesser]) / areas[1 - lesser];
    holes.lesser_below = boxes[lesser].y > boxes[1 - lesser].y;
  }
  return holes;
}

void measure_holes(GlyphShape& glyph) {
  const Holes holes = holes_of(glyph.pixels);
  glyph.holes = holes.count;
  glyph.hole_centre = holes.centre;
  glyph.hole_height = holes.height;
  glyph.holes_side_by_side = holes.side_by_side;
  glyph.lesser_hole_share = holes.lesser_share;
  glyph.lesser_hole_below = holes.lesser_below;
}

// Digit-sized and digit-shaped: not a separator or a sliver.
bool digit_like(const cv::Mat& pixels, int tallest, int min_height) {
  if (pixels.rows < std::max<double>(min_height, MIN_GLYPH_HEIGHT_SHARE * tallest)) return false;
  return pixels.cols >= MIN_GLYPH_ASPECT * pixels.rows;
}

GlyphShape glyph_from(const cv::Mat& pixels, cv::Rect box) {
  GlyphShape glyph;
  glyph.box = box;
  glyph.pixels = pixels;
  measure_holes(glyph);
  return glyph;
}

// The width of the line's lone digits and the pitch from one to the next, where the line has
// them: a face's own measure of how many digits a shape of touching ones holds.
struct DigitPitch {
  double width = 0;
  double pitch = 0;
};

DigitPitch digit_pitch(const std::vector<Piece>& pieces, int tallest) {
  const auto lone_digit = [&](const cv::Rect& box) {
    return box.height >= MIN_GLYPH_HEIGHT_SHARE * tallest &&
           box.width <= TOUCHING_WIDTH * box.height && box.width >= NARROW_GLYPH * box.height;
  };
  std::vector<int> widths;
  std::vector<int> pitches;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (!lone_digit(pieces[i].box)) continue;
    widths.push_back(pieces[i].box.width);
    if (i + 1 < pieces.size() && lone_digit(pieces[i + 1].box)) {
      pitches.push_back(pieces[i + 1].box.x - pieces[i].box.x);
    }
  }
  if (pitches.empty()) return {};
  return {static_cast<double>(median_of(std::move(widths))),
          static_cast<double>(median_of(std::move(pitches)))};
}

// How many digits a shape of touching ones holds: by the line's own pitch where it has one (a
// wide face's digits are more than DIGIT_WIDTH wide), else by a usual digit's width.
int touching_count(const cv::Rect& box, const DigitPitch& measure) {
  const double count = measure.pitch > 0 ? (box.width - measure.width) / measure.pitch + 1.0
                                         : box.width / (DIGIT_WIDTH * box.height);
  return std::max(2, static_cast<int>(std::lround(count)));
}

// Whether `box` holds digits touching: wider than any digit is high, or by the line's own
// measure at least half a pitch wider than one digit (a condensed face's digits touch while
// still narrower than high), and wide enough for two digits no narrower than those measured
// (a line of 1s measures only a 1's width and pitch, which a lone 0 is half a pitch wider than).
bool touching(const cv::Rect& box, const DigitPitch& measure) {
  if (box.width > TOUCHING_WIDTH * box.height) return true;
  return measure.pitch > 0 && box.width >= measure.width + TOUCHING_PITCH * measure.pitch &&
         box.width >= 2 * NARROW_GLYPH * box.height;
}

// Which columns of `pixels` run through a counter (a hole's box).
std::vector<bool> counter_columns(const cv::Mat& pixels) {
  const Background regions = background_of(pixels);
  std::vector<bool> through(static_cast<std::size_t>(pixels.cols), false);
  for (int k = 1; k < regions.count; ++k) {
    if (!counter_sized(regions, k, pixels)) continue;
    const cv::Rect hole = component_box(regions.stats, k);
    // The labels are of the padded glyph, one column right of the glyph's own.
    for (int x = std::max(0, hole.x - 1); x < std::min(pixels.cols, hole.x - 1 + hole.width); ++x) {
      through[static_cast<std::size_t>(x)] = true;
    }
  }
  return through;
}

// Cuts a shape of touching digits at the columns of least ink near its even division. A digit
// may be far narrower than its neighbour (a 1 beside a 0), so the cut is sought well off the
// even division, but never through a counter (an 8's counters are columns of little ink too);
// where every column near it runs through one, the least ink close by.
void split_touching(const cv::Mat& pixels, cv::Rect box, int parts, int tallest, int min_height,
                    std::vector<GlyphShape>& out) {
  cv::Mat ink;
  cv::reduce(pixels / 255, ink, 0, cv::REDUCE_SUM, CV_32S);
  const std::vector<bool> through_counter = counter_columns(pixels);
  std::vector<int> cuts{0};
  const int reach = std::max(1, static_cast<int>(CUT_SEARCH * box.width / parts));
  const int wide_reach = std::max(1, static_cast<int>(WIDE_CUT_SEARCH * box.width / parts));
  for (int j = 1; j < parts; ++j) {
    const int even = j * box.width / parts;
    int best = -1;
    for (int x = std::max(cuts.back() + 1, even - wide_reach);
         x <= std::min(box.width - 1, even + wide_reach); ++x) {
      if (through_counter[static_cast<std::size_t>(x)]) continue;
      const bool less =
          best < 0 || ink.at<int>(0, x) < ink.at<int>(0, best) ||
          (ink.at<int>(0, x) == ink.at<int>(0, best) && std::abs(x - even) < std::abs(best - even));
      if (less) best = x;
    }
    if (best < 0) {
      best = even;
      for (int x = std::max(cuts.back() + 1, even - reach);
           x <= std::min(box.width - 1, even + reach); ++x) {
        if (ink.at<int>(0, x) < ink.at<int>(0, best)) best = x;
      }
    }
    cuts.push_back(best);
  }
  cuts.push_back(box.width);
  for (std::size_t j = 0; j + 1 < cuts.size(); ++j) {
    const cv::Rect columns(cuts[j], 0, cuts[j + 1] - cuts[j], box.height);
    if (columns.width <= 0) continue;
    const cv::Mat part = pixels(columns);
    const cv::Rect inked = cv::boundingRect(part);
    if (inked.empty() || !digit_like(part(inked), tallest, min_height)) continue;
    out.push_back(glyph_from(
        part(inked).clone(),
        cv::Rect(box.x + columns.x + inked.x, box.y + inked.y, inked.width, inked.height)));
    out.back().cut_from = box;
  }
}

// Whether `shape` reaches the top or the bottom row of a mask `rows` high.
bool reaches_edge(const cv::Rect& shape, int rows) {
  return shape.y <= 0 || shape.y + shape.height >= rows;
}

// The height the digits are measured against: the tallest piece. Figures lie inside their box,
// so where a piece at least `min_height` tall stays clear of the top and bottom rows, a taller
// one that reaches them is the ground (a pale roof or wall behind the box) and sets no measure.
int reference_height(const std::vector<Piece>& pieces, int rows, int min_height) {
  int tallest = 0;
  int tallest_clear = 0;
  for (const Piece& piece : pieces) {
    tallest = std::max(tallest, piece.box.height);
    if (!reaches_edge(piece.box, rows)) tallest_clear = std::max(tallest_clear, piece.box.height);
  }
  return min_height > 0 && tallest_clear >= min_height ? tallest_clear : tallest;
}

// Whether `piece` is the flat bar of a digit standing over `below`, cut off from it.
bool bar_over(const cv::Rect& piece, const cv::Rect& below) {
  const int gap = below.y - (piece.y + piece.height);
  return gap >= 0 && gap <= BAR_GAP_SHARE * below.height &&
         piece.width >= BAR_FLATNESS * piece.height &&
         piece.width >= BAR_WIDTH_SHARE * below.width &&
         column_overlap(piece, below) >= SAME_GLYPH_OVERLAP * piece.width;
}

}  // namespace

int median_of(std::vector<int> values) {
  const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
  std::nth_element(values.begin(), middle, values.end());
  return *middle;
}

GlyphLine line_of(std::span<const GlyphShape> glyphs) {
  std::vector<int> tops;
  std::vector<int> feet;
  for (const GlyphShape& glyph : glyphs) {
    tops.push_back(glyph.box.y);
    feet.push_back(glyph.box.y + glyph.box.height);
  }
  return {median_of(std::move(tops)), median_of(std::move(feet))};
}

std::vector<GlyphShape> digit_glyphs(const cv::Mat& mask, int min_height) {
  cv::Mat labels;
  cv::Mat stats;
  const int count = labelled_components(mask, labels, stats, 8);
  std::vector<Piece> pieces;
  for (int k = 1; k < count; ++k) pieces.push_back({component_box(stats, k), {k}});
  // Specks above or below the line of digits (noise dots, the ground's pale edges) are never
  // part of a glyph: joined to a digit they would stretch its box. A small piece within the
  // line may be the broken-off part of a digit (a serif face's 5 comes apart at its thin join).
  const int tallest_piece = reference_height(pieces, mask.rows, min_height);
  int line_top = std::numeric_limits<int>::max();
  int line_bottom = 0;
  // Tall enough to be a digit, or a digit's body that a part broke off.
  const auto body = [&](const Piece& piece) {
    return piece.box.height >= MIN_GLYPH_HEIGHT_SHARE * tallest_piece;
  };
  std::vector<int> line_widths;
  for (const Piece& piece : pieces) {
    if (!body(piece)) continue;
    line_top = std::min(line_top, piece.box.y);
    line_bottom = std::max(line_bottom, piece.box.y + piece.box.height);
    line_widths.push_back(piece.box.width);
  }
  const std::size_t line_pieces = line_widths.size();
  const int line_width = line_widths.empty() ? 0 : median_of(std::move(line_widths));
  const double slack = LINE_SLACK * tallest_piece;
  const auto small = [&](const Piece& piece) {
    return piece.box.height < MIN_PIECE_HEIGHT_SHARE * tallest_piece;
  };
  const auto part_of_digit = [&](const Piece& piece) {
    if (piece.box.y + piece.box.height > line_bottom + slack) return false;
    if (piece.box.y < line_top - slack) {
      // Above the line only a bar that makes its digit no taller than the line's other digits.
      return std::any_of(pieces.begin(), pieces.end(), [&](const Piece& below) {
        if (below.box.height < DIGIT_PART_HEIGHT_SHARE * tallest_piece ||
            !bar_over(piece.box, below.box)) {
          return false;
        }
        const int joined = below.box.y + below.box.height - piece.box.y;
        return std::none_of(pieces.begin(), pieces.end(), [&](const Piece& other) {
          return &other != &below && other.box.height >= MIN_GLYPH_HEIGHT_SHARE * tallest_piece &&
                 joined > BAR_JOINED_HEIGHT * other.box.height;
        });
      });
    }
    return std::any_of(pieces.begin(), pieces.end(), [&](const Piece& other) {
      return other.box.height >= DIGIT_PART_HEIGHT_SHARE * tallest_piece &&
             column_overlap(piece.box, other.box) >=
                 SAME_GLYPH_OVERLAP * std::min(piece.box.width, other.box.width);
    });
  };
  std::vector<bool> dropped;
  for (const Piece& piece : pieces) dropped.push_back(small(piece) && !part_of_digit(piece));
  std::size_t next = 0;
  std::erase_if(pieces, [&](const Piece&) { return dropped[next++]; });
  std::sort(pieces.begin(), pieces.end(),
            [](const Piece& a, const Piece& b) { return a.box.x < b.box.x; });
  // Pieces that do not join. Cut by the crop's top edge and reaching little into the line: pale
  // ground, which joined to a digit would stretch it. Low in the line and hanging below its
  // foot: a comma, which joined to something pale of the ground above it would make a glyph as
  // tall as a digit (but under a digit's body it is that digit's tail: an old-style 4). Only two
  // digits at least make a line: a lone digit's part may have broken off it.
  const auto ground = [&](const Piece& piece) {
    return line_pieces >= 2 && piece.box.y <= 0 &&
           piece.box.y + piece.box.height <= line_top + GROUND_REACH * (line_bottom - line_top);
  };
  const auto comma = [&](const Piece& piece) {
    return line_pieces >= 2 && piece.box.width <= COMMA_WIDTH_SHARE * line_width &&
           piece.box.y > line_top + COMMA_TOP_SHARE * (line_bottom - line_top) &&
           piece.box.y + piece.box.height > line_bottom + slack;
  };
  const auto join = [&](const Piece& a, const Piece& b) {
    return !ground(a) && !ground(b) && (!comma(a) || body(b)) && (!comma(b) || body(a));
  };
  std::vector<Piece> merged;
  for (Piece& piece : pieces) {
    if (!merged.empty()) {
      Piece& last = merged.back();
      const int narrower = std::min(last.box.width, piece.box.width);
      if (column_overlap(last.box, piece.box) >= SAME_GLYPH_OVERLAP * narrower &&
          join(last, piece)) {
        last.box |= piece.box;
        last.labels.insert(last.labels.end(), piece.labels.begin(), piece.labels.end());
        continue;
      }
    }
    merged.push_back(std::move(piece));
  }
  const int tallest = reference_height(merged, mask.rows, min_height);
  const DigitPitch measure = digit_pitch(merged, tallest);

  std::vector<GlyphShape> glyphs;
  for (const Piece& piece : merged) {
    if (piece.box.height < MIN_GLYPH_HEIGHT_SHARE * tallest) continue;
    cv::Mat pixels = cv::Mat::zeros(piece.box.size(), CV_8UC1);
    const cv::Mat own = labels(piece.box);
    for (int label : piece.labels) pixels.setTo(255, own == label);
    if (touching(piece.box, measure)) {
      split_touching(pixels, piece.box, touching_count(piece.box, measure), tallest, min_height,
                     glyphs);
    } else if (digit_like(pixels, tallest, min_height)) {
      GlyphShape glyph = glyph_from(pixels, piece.box);
      // More counters than any digit has: two digits touching, narrow as they are (a condensed
      // face's "84").
      if (glyph.holes > MOST_HOLES) {
        split_touching(pixels, piece.box, 2, tallest, min_height, glyphs);
      } else {
        glyphs.push_back(std::move(glyph));
      }
    }
  }
  return glyphs;
}

namespace {

// Whether the glyph's second hole is what a hook or a tail closed onto its bowl: stacked with
// the counter, on the side `below` it or not, and no bigger than `share` of it.
bool closed_onto_bowl(const GlyphShape& glyph, bool below, double share) {
  return glyph.holes == 2 && !glyph.holes_side_by_side && glyph.lesser_hole_below == below &&
         glyph.lesser_hole_share <= share;
}

}  // namespace

bool digit_fits(char digit, const GlyphShape& glyph) {
  // Blur and compression can close a small counter but never open one: a digit with holes may
  // have lost them, a digit without holes never has one.
  if (glyph.holes == 0) return digit >= '0' && digit <= '9';
  switch (digit) {
    case '4':
      return glyph.holes == 1 && glyph.hole_centre < FOUR_HOLE_CENTRE;
    case '0':
      return (glyph.holes == 1 && glyph.hole_height >= ZERO_HOLE_HEIGHT) ||
             (glyph.holes == 2 && glyph.holes_side_by_side);
    case '6':
      return glyph.hole_centre > 1.0 - SIX_NINE_HOLE_CENTRE &&
             (glyph.holes == 1 || closed_onto_bowl(glyph, false, CLOSED_HOOK_SHARE));
    case '9':
      return glyph.hole_centre < SIX_NINE_HOLE_CENTRE &&
             (glyph.holes == 1 || closed_onto_bowl(glyph, true, CLOSED_TAIL_SHARE));
    case '8':
      return glyph.holes <= 2;
    default:
      return false;
  }
}

namespace {

// Whether the columns [left, right) of the glyph hold no more than stray ink over a run of
// OPEN_RUN_SHARE of its rows somewhere between the shares `top` and `bottom` of its height.
bool open_run(const cv::Mat& pixels, int left, int right, double top, double bottom) {
  const int run_needed = std::max(2, static_cast<int>(std::lround(OPEN_RUN_SHARE * pixels.rows)));
  int run = 0;
  for (int y = static_cast<int>(top * pixels.rows); y < static_cast<int>(bottom * pixels.rows);
       ++y) {
    const int ink = cv::countNonZero(pixels.row(y).colRange(left, right));
    run = ink <= STRAY_INK ? run + 1 : 0;
    if (run >= run_needed) return true;
  }
  return false;
}

}  // namespace

bool open_below_top_right(const GlyphShape& glyph) {
  const cv::Mat& pixels = glyph.pixels;
  const int left = static_cast<int>((1.0 - RIGHT_SIDE) * pixels.cols);
  return open_run(pixels, left, pixels.cols, BELOW_BAR_TOP, BELOW_BAR_BOTTOM);
}

bool open_left_below_middle(const GlyphShape& glyph) {
  const cv::Mat& pixels = glyph.pixels;
  const int right = std::max(1, static_cast<int>(LEFT_SIDE * pixels.cols));
  return open_run(pixels, 0, right, MOUTH_TOP, MOUTH_BOTTOM);
}

bool open_left_above_middle(const GlyphShape& glyph) {
  const cv::Mat& pixels = glyph.pixels;
  const int right = std::max(1, static_cast<int>(LEFT_SIDE * pixels.cols));
  return open_run(pixels, 0, right, UPPER_MOUTH_TOP, UPPER_MOUTH_BOTTOM);
}

bool bar_runs_down_from_its_right(const GlyphShape& glyph) {
  const cv::Mat& pixels = glyph.pixels;
  const auto bar_row = [&](int y) {
    return cv::countNonZero(pixels.row(y)) >= BAR_ROW_SHARE * pixels.cols;
  };
  // The bar's first row, under a ragged edge of one row (specks of the outline over it; a
  // stroke rising out of the bar stands taller); then the first row under the bar, the first
  // one inked across less of the width than a bar is.
  const int bar = bar_row(0) ? 0 : 1;
  if (pixels.rows < 2 || !bar_row(bar)) return false;
  int below_bar = bar;
  while (below_bar < pixels.rows / 2 && bar_row(below_bar)) ++below_bar;
  if (below_bar >= pixels.rows / 2) return false;
  // Rows just under it inked on the right side only, two in a row: a stroke running down, not
  // a drop of ink under the bar (a serif 5's); a drop under the bar's left end (its rounded
  // corner) may fill the first row. An empty row parts what lies below from the bar: a bowl's
  // top there (a 5's, its stem lost) does not run down from the bar.
  const int left_side = static_cast<int>(RIGHT_SIDE * pixels.cols);  // as wide as the right
  const int last =
      below_bar + std::max(2, static_cast<int>(std::lround(UNDER_BAR_ROWS * pixels.rows)));
  int right_only = 0;
  for (int y = below_bar; y < std::min(last, pixels.rows / 2); ++y) {
    const cv::Mat row = pixels.row(y);
    if (cv::countNonZero(row) == 0) return false;
    right_only = cv::countNonZero(row.colRange(0, left_side)) == 0 ? right_only + 1 : 0;
    if (right_only == RUNNING_DOWN_ROWS) return true;
  }
  return false;
}

bool crossbar_beside_stem(const GlyphShape& glyph) {
  const cv::Mat& pixels = glyph.pixels;
  if (pixels.empty()) return false;
  cv::Mat inked;
  cv::reduce(pixels / 255, inked, 0, cv::REDUCE_SUM, CV_32S);
  double most = 0;
  cv::minMaxLoc(inked, nullptr, &most);
  const auto stem_column = [&](int x) { return inked.at<int>(0, x) >= STEM_SHARE * most; };
  int left = 0;
  while (!stem_column(left)) ++left;
  int right = inked.cols - 1;
  while (!stem_column(right)) --right;
  const int reach = std::max(2, static_cast<int>(std::lround(CROSSBAR_REACH * pixels.rows)));
  const int left_end = left - reach + 1;  // ink at or left of this column reaches out
  const int right_end = right + reach;
  int rows = 0;
  for (int y = static_cast<int>(CROSSBAR_TOP * pixels.rows);
       y < static_cast<int>(CROSSBAR_BOTTOM * pixels.rows); ++y) {
    const cv::Mat row = pixels.row(y);
    const bool out_left = left_end > 0 && cv::countNonZero(row.colRange(0, left_end)) > 0;
    const bool out_right =
        right_end < pixels.cols && cv::countNonZero(row.colRange(right_end, pixels.cols)) > 0;
    if ((out_left || out_right) && ++rows >= CROSSBAR_ROWS) return true;
  }
  return false;
}

bool leans_as_a_seven(const GlyphShape& glyph) {
  const cv::Mat& pixels = glyph.pixels;
  const int rows = std::max(1, pixels.rows / LEAN_ROWS);
  if (pixels.rows < 2 * rows) return false;
  const auto ink_middle = [&](int from, int to) -> std::optional<double> {
    const cv::Moments moments = cv::moments(pixels.rowRange(from, to), true);
    if (moments.m00 == 0) return std::nullopt;
    return moments.m10 / moments.m00;
  };
  const auto top = ink_middle(0, rows);
  const auto foot = ink_middle(pixels.rows - rows, pixels.rows);
  return top && foot && *top - *foot >= SEVEN_LEAN * pixels.rows;
}

GlyphShape breaks_closed(const GlyphShape& glyph) {
  cv::Mat closed;
  cv::morphologyEx(glyph.pixels, closed, cv::MORPH_CLOSE,
                   cv::getStructuringElement(cv::MORPH_RECT, {BREAK_CLOSING, BREAK_CLOSING}));
  return glyph_from(closed, glyph.box);
}

bool counter_broken_open(const GlyphShape& glyph) {
  if (glyph.holes > 0) return false;
  return breaks_closed(glyph).holes > 0;
}

namespace {

// The widest of `glyphs` other than the one at `index` that measures a digit's width: none of a
// 1's or a part's narrowness, none as wide as two digits by itself (two pairs in one figure
// would hide each other); 0 when there is none.
int widest_other(const std::vector<GlyphShape>& glyphs, std::size_t index) {
  int widest = 0;
  for (std::size_t i = 0; i < glyphs.size(); ++i) {
    const cv::Rect& other = glyphs[i].box;
    if (i != index && other.width >= NARROW_GLYPH * other.height &&
        other.width < LONE_TWO_DIGITS * other.height) {
      widest = std::max(widest, other.width);
    }
  }
  return widest;
}

}  // namespace

bool wide_enough_for_a_joined_one(const std::vector<GlyphShape>& glyphs, std::size_t index) {
  const int widest = widest_other(glyphs, index);
  return widest > 0 && glyphs[index].box.width >= ONE_JOINED_WIDTH * widest;
}

bool wide_enough_for_two(const std::vector<GlyphShape>& glyphs, std::size_t index) {
  const GlyphShape& glyph = glyphs[index];
  // Against the widest other digit: a face's 1s can be many and wide, yet narrower than its 0.
  const int widest = widest_other(glyphs, index);
  if (widest == 0) return glyph.box.width >= LONE_TWO_DIGITS * glyph.box.height;
  return glyph.box.width >= TWO_DIGITS_WIDTH * widest;
}

bool wide_enough_for_two(const std::vector<GlyphShape>& glyphs) {
  for (std::size_t i = 0; i < glyphs.size(); ++i) {
    if (wide_enough_for_two(glyphs, i)) return true;
  }
  return false;
}

std::vector<GlyphShape> cut_glyph(const GlyphShape& glyph, int parts) {
  std::vector<GlyphShape> out;
  split_touching(glyph.pixels, glyph.box, parts, glyph.box.height, 0, out);
  return out;
}

bool reading_fits(const std::string& digits, const std::vector<GlyphShape>& glyphs) {
  if (digits.size() != glyphs.size()) return false;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (!digit_fits(digits[i], glyphs[i])) return false;
  }
  return true;
}

GlyphShape thinned(const GlyphShape& glyph) {
  const int reach = std::max(1, static_cast<int>(std::lround(THINNING * glyph.pixels.rows)));
  cv::Mat pixels;  // its own: the glyph's pixels stay as they are
  cv::erode(glyph.pixels, pixels,
            cv::getStructuringElement(cv::MORPH_ELLIPSE, {2 * reach + 1, 2 * reach + 1}));
  GlyphShape thin = glyph_from(pixels, glyph.box);
  thin.cut_from = glyph.cut_from;
  return thin;
}

cv::Mat typeset_glyphs(const std::vector<GlyphShape>& glyphs, double scale) {
  std::vector<cv::Mat> inks;
  int height = 0;
  int width = 0;
  for (const GlyphShape& glyph : glyphs) {
    cv::Mat ink = glyph.pixels;
    if (scale != 1.0) {
      cv::resize(glyph.pixels, ink,
                 cv::Size(std::max(1, static_cast<int>(std::lround(glyph.pixels.cols * scale))),
                          std::max(1, static_cast<int>(std::lround(glyph.pixels.rows * scale)))),
                 0, 0, cv::INTER_AREA);
      cv::threshold(ink, ink, 127, 255, cv::THRESH_BINARY);
    }
    height = std::max(height, ink.rows);
    width += ink.cols;
    inks.push_back(ink);
  }
  const int gap = std::max(2, height / 4);
  width += gap * static_cast<int>(glyphs.size());
  cv::Mat page(height + 2 * PAGE_BORDER, width + 2 * PAGE_BORDER, CV_8UC1, cv::Scalar(255));
  int x = PAGE_BORDER;
  for (const cv::Mat& ink : inks) {
    page(cv::Rect(x, PAGE_BORDER + height - ink.rows, ink.cols, ink.rows)).setTo(0, ink);
    x += ink.cols + gap;
  }
  return page;
}

}  // namespace ravelin
