#pragma once
// The figures of a cleaned white mask as separate glyphs with the holes each one encloses: a
// check on what the OCR reads (a 9 has a hole high up, a 5 none, an 8 two), and a cleaner row of
// the same glyphs to read again when the check fails.
#include <span>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

namespace ravelin {

struct GlyphShape {
  cv::Rect box;            // in the mask
  cv::Mat pixels;          // the glyph's own mask pixels, box-sized, 0/255
  int holes = 0;           // enclosed background regions big enough to be a counter
  double hole_centre = 0;  // the largest hole's centre height in the box, 0 top to 1 bottom
  double hole_height = 0;  // the largest hole's height as a share of the box's
  bool holes_side_by_side = false;  // two holes sharing rows (a slashed 0), not stacked (an 8)
  double lesser_hole_share = 0;     // of two holes, the smaller's area against the larger's
  bool lesser_hole_below = false;   // of two holes, the smaller lies below the larger
  cv::Rect cut_from;                // the shape of touching digits it was cut from (at a guessed
                                    // count of them), in the mask; empty when it stood alone
};

// The middle one of `values` (of an even count, the upper of the two); `values` is not empty.
int median_of(std::vector<int> values);

// The line that `glyphs` (not empty) stand on: the median of their tops and of their feet.
struct GlyphLine {
  int top = 0;
  int foot = 0;
};
GlyphLine line_of(std::span<const GlyphShape> glyphs);

// The digit-sized shapes of `mask` (0/255, one channel) from left to right: pieces lying one
// above the other are one glyph, shapes much lower than the tallest (separators) are left out,
// and a shape too wide for one digit is cut into the digits that touch in it. Glyphs lower than
// `min_height` pixels and slivers are left out.
std::vector<GlyphShape> digit_glyphs(const cv::Mat& mask, int min_height = 0);

// Whether `digit` ('0'-'9') can have the glyph's holes. A glyph without holes fits every digit
// (a small counter closes up under blur); holes rule out the digits that have none or others.
bool digit_fits(char digit, const GlyphShape& glyph);

// Whether the glyph's right side is empty for a few rows between its top and its middle: a 5,
// whose bar stands out alone above its bowl, never a round 3, whose upper bowl keeps that side
// inked.
bool open_below_top_right(const GlyphShape& glyph);

// Whether the glyph's left side is empty for a few rows of its lower half: a 5's mouth between
// its bowl and its tail, never a 6, whose left side is inked on down even where its counter
// broke open.
bool open_left_below_middle(const GlyphShape& glyph);

// Whether the glyph's left side is empty for a few rows of its upper half: a 3's upper bowl
// opening under its top arm, never a 5, whose stem runs down there from its bar.
bool open_left_above_middle(const GlyphShape& glyph);

// Whether the glyph's top is a bar that runs on down from its right end only, as a 7's or a
// flat-topped 3's, never a 5's: a 5's runs down at its left end, or where the mask lost the
// hairline under it, not at all.
bool bar_runs_down_from_its_right(const GlyphShape& glyph);

// Whether ink reaches out beside the glyph's stem somewhere below its middle: a 4's crossbar
// where the mask lost its thin diagonal, never a 1, whose flag lies at its top and whose foot
// at its foot.
bool crossbar_beside_stem(const GlyphShape& glyph);

// Whether the glyph's top lies far right of its foot, as only a 7's stroke does: a 7 whose thin
// bar the mask lost looks like a 1 to the OCR, but no upright 1 leans so.
bool leans_as_a_seven(const GlyphShape& glyph);

// Whether the glyph, without holes, has one once breaks a pixel or two wide through its strokes
// are closed: a counter that the mask broke open (blur, or a valley carved through a stroke).
bool counter_broken_open(const GlyphShape& glyph);

// `glyph` with those breaks closed, its holes measured again.
GlyphShape breaks_closed(const GlyphShape& glyph);

// Whether one of `glyphs` is wide enough to be two digits that touch but were not cut apart (a
// condensed face's kerned "71"): far wider than the widest other glyph of a digit's width (a
// thin 1 sets no measure), or, with no such other glyph, about as wide as high.
bool wide_enough_for_two(const std::vector<GlyphShape>& glyphs);
// The same for the glyph at `index` alone.
bool wide_enough_for_two(const std::vector<GlyphShape>& glyphs, std::size_t index);

// Whether the glyph at `index` is wider than the widest other glyph of a digit's width by as much
// as a thin 1 joined to it adds (a heavy face's "18" in one shape).
bool wide_enough_for_a_joined_one(const std::vector<GlyphShape>& glyphs, std::size_t index);

// `glyph` cut into `parts` glyphs at the columns of least ink near its even division, as
// digits that touch; fewer when a part holds no digit-sized ink.
std::vector<GlyphShape> cut_glyph(const GlyphShape& glyph, int parts);

// `glyph` with its strokes thinned by a share of its height, its counters opened up.
GlyphShape thinned(const GlyphShape& glyph);

// Whether `digits` (only '0'-'9') has one digit per glyph, each fitting its glyph.
bool reading_fits(const std::string& digits, const std::vector<GlyphShape>& glyphs);

// The glyphs alone on a white page, black, bottoms aligned and evenly spaced, each scaled by
// `scale`; nothing else of the mask (separators, noise) comes along.
cv::Mat typeset_glyphs(const std::vector<GlyphShape>& glyphs, double scale = 1.0);

}  // namespace ravelin
