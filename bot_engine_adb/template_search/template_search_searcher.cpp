/*
 * Finds the best place of a template in a frame, keeping spectra in two caches and work buffers in
 * an idle list. A search checks its inputs and settles one-colour templates without a transform.
 * Otherwise it fetches the spectra, multiplies them into a borrowed buffer, turns the product back
 * into an image of correlations and has that scored. With a frame limit of 0 the frame's channels
 * are streamed instead of cached. One mutex guards the caches, the idle list and the counters;
 * transforms and scoring run outside it, so searches on several threads overlap.
 */
#include "bot_engine_adb/template_search/template_search_searcher.h"

#include <complex>
#include <list>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <utility>
#include <vector>

#include "bot_engine_adb/template_search/template_search_cache.h"
#include "bot_engine_adb/template_search/template_search_scores.h"
#include "bot_engine_adb/template_search/template_search_spectra.h"

namespace ravelin {

using template_search::ByteMeter;
using template_search::FftwMemory;
using template_search::FrameSpectrum;
using template_search::PaddedTransforms;
using template_search::TemplateSpectrum;
using template_search::TemplateStatistics;

namespace {

// The rest of the search relies on these checks: pixels are read as three bytes, and frame.rows -
// templ.rows + 1 must be at least 1. A template as large as the frame passes and leaves a single
// place. One that is too large raises a runtime_error, while unusable images raise an
// invalid_argument.
void check_inputs(const cv::Mat& frame, const cv::Mat& templ) {
  if (frame.empty() || templ.empty()) {
    throw std::invalid_argument("template search needs a frame and a template, one is empty");
  }
  if (frame.type() != CV_8UC3 || templ.type() != CV_8UC3 || frame.dims != 2 || templ.dims != 2) {
    throw std::invalid_argument("template search needs 8-bit, 3-channel images");
  }
  if (templ.cols > frame.cols || templ.rows > frame.rows) {
    throw std::runtime_error("template larger than the frame");
  }
}

}  // namespace

struct TemplateSearcher::State {
  explicit State(TemplateSearcherLimits given)
      : limits(given), frames(given.frames), templates(given.templates) {}

  // Looks up, fills and inserts in three steps, so that the slow transform runs without the lock.
  // Two threads that bring the same new frame together both count a miss and both transform it;
  // the later one then returns the entry that the earlier one inserted.
  std::shared_ptr<const FrameSpectrum> frame_spectrum(const cv::Mat& frame) {
    auto matches = [&](const FrameSpectrum& entry) {
      return template_search::same_pixels(entry.pixels, frame);
    };
    std::shared_ptr<FrameSpectrum> made;
    {
      std::lock_guard lock(mutex);
      if (auto found = frames.find(matches)) {
        ++counts.frame_hits;
        return found;
      }
      ++counts.frame_misses;
      made = frames.place_for_new_entry();
    }
    template_search::fill_frame_spectrum(*made, frame, &meter);
    std::lock_guard lock(mutex);
    // Another thread may have brought the same frame meanwhile.
    if (auto found = frames.find(matches)) return found;
    frames.insert(made);
    return made;
  }

  std::shared_ptr<const TemplateSpectrum> template_spectrum(const cv::Mat& templ,
                                                            const TemplateStatistics& statistics,
                                                            const PaddedTransforms& transforms) {
    auto matches = [&](const TemplateSpectrum& entry) {
      // Equal pixels are not enough: a template's spectrum is padded to one frame size, and its
      // bins do not line up with those of another.
      return entry.transforms == &transforms && template_search::same_pixels(entry.pixels, templ);
    };
    std::shared_ptr<TemplateSpectrum> made;
    {
      std::lock_guard lock(mutex);
      if (auto found = templates.find(matches)) {
        ++counts.template_hits;
        return found;
      }
      ++counts.template_misses;
      made = templates.place_for_new_entry();
    }
    template_search::fill_template_spectrum(*made, templ, statistics, transforms, &meter);
    std::lock_guard lock(mutex);
    if (auto found = templates.find(matches)) return found;
    templates.insert(made);
    return made;
  }

  // Hands out a buffer of exactly this size, allocating outside the lock when none is idle. A
  // reused buffer still holds the values of an earlier search, so the caller must write each bin
  // before reading it.
  FftwMemory take_buffer(std::size_t bytes) {
    {
      std::lock_guard lock(mutex);
      for (auto it = idle.begin(); it != idle.end(); ++it) {
        if (it->bytes() == bytes) {
          FftwMemory buffer = std::move(*it);
          idle.erase(it);
          return buffer;
        }
      }
    }
    return FftwMemory(bytes, &meter);
  }

  // New buffers go to the back and the front one is dropped when the list is full, so sizes that
  // are no longer asked for age out. With a limit of 0 the buffer is freed when the parameter
  // goes.
  void give_back(FftwMemory buffer) {
    std::lock_guard lock(mutex);
    if (limits.idle_buffers == 0) return;
    if (idle.size() >= limits.idle_buffers) idle.erase(idle.begin());
    idle.push_back(std::move(buffer));
  }

  const TemplateSearcherLimits limits;
  ByteMeter meter;  // before everything it counts, so that it outlives them
  // Guards frames, templates, idle and counts. The meter is atomic and changes without it.
  mutable std::mutex mutex;
  template_search::SpectrumCache<FrameSpectrum> frames;
  template_search::SpectrumCache<TemplateSpectrum> templates;
  std::vector<FftwMemory> idle;
  TemplateSearcherStats counts;
};

TemplateSearcher::TemplateSearcher(TemplateSearcherLimits limits)
    : state_(std::make_unique<State>(limits)) {}

// Defined here because unique_ptr needs the complete State to delete it.
TemplateSearcher::~TemplateSearcher() = default;

TemplateMatch TemplateSearcher::best_match(const cv::Mat& frame, const cv::Mat& templ) {
  check_inputs(frame, templ);
  const TemplateStatistics statistics = template_search::template_statistics(templ);
  // matchTemplate scores a flat template 1 everywhere. A one-colour template that its test
  // misses gets a map of rounding noise peaking at 0; its first place stands for that.
  if (statistics.kind == TemplateStatistics::Kind::flat) return {1.0, {0, 0}};
  if (statistics.kind == TemplateStatistics::Kind::constant) return {0.0, {0, 0}};

  if (state_->limits.frames == 0) return best_match_streamed(frame, templ, statistics);
  const auto frame_spectrum = state_->frame_spectrum(frame);
  const PaddedTransforms& transforms = *frame_spectrum->transforms;
  // The template is padded with the frame's own transforms, so that both spectra have the same
  // bins and can be multiplied one by one.
  const auto templ_spectrum = state_->template_spectrum(templ, statistics, transforms);
  FftwMemory buffer = state_->take_buffer(transforms.bins() * sizeof(std::complex<float>));
  auto* scratch = buffer.as<std::complex<float>>();
  template_search::correlate(*frame_spectrum, *templ_spectrum, scratch);
  const TemplateMatch match =
      template_search::best_score(frame_spectrum->pixels, transforms, *templ_spectrum, scratch);
  state_->give_back(std::move(buffer));
  return match;
}

// With no frame kept, its channels pass one at a time through one buffer into the product:
// two spectra's memory instead of four, and no copy of the frame.
TemplateMatch TemplateSearcher::best_match_streamed(const cv::Mat& frame, const cv::Mat& templ,
                                                    const TemplateStatistics& statistics) {
  {
    // There is no frame cache to ask, so each streamed search counts as a frame miss.
    std::lock_guard lock(state_->mutex);
    ++state_->counts.frame_misses;
  }
  const PaddedTransforms& transforms = template_search::transforms_for_frame(frame.size());
  const auto templ_spectrum = state_->template_spectrum(templ, statistics, transforms);
  const std::size_t bins = transforms.bins();
  // Both buffers have the same size, so with two idle buffers kept, a following search on a frame
  // of that size need not allocate either.
  FftwMemory product = state_->take_buffer(bins * sizeof(std::complex<float>));
  FftwMemory channel = state_->take_buffer(bins * sizeof(std::complex<float>));
  const cv::Scalar offsets = template_search::frame_offsets(frame);
  for (int c = 0; c < 3; ++c) {
    auto* spectrum = channel.as<std::complex<float>>();
    template_search::transform_frame_channel(frame, c, static_cast<float>(offsets[c]), transforms,
                                             spectrum);
    // Channel 0 overwrites whatever the product buffer held before, and channels 1 and 2 are added
    // to it. Starting with another channel would mix in an old search's values.
    template_search::add_channel_product(
        spectrum, templ_spectrum->channels[static_cast<std::size_t>(c)].as<std::complex<float>>(),
        product.as<std::complex<float>>(), bins, c == 0);
  }
  // Given back before the inverse and the scoring, which do not need it, so that another search
  // can take it meanwhile.
  state_->give_back(std::move(channel));
  // Only rows where the template still fits are wanted: a 900-row frame and a 100-row template
  // leave 801.
  transforms.inverse(product.as<std::complex<float>>(), frame.rows - templ.rows + 1);
  const TemplateMatch match = template_search::best_score(frame, transforms, *templ_spectrum,
                                                          product.as<std::complex<float>>());
  state_->give_back(std::move(product));
  return match;
}

// The counters are copied together under the lock, but the meter moves without it, so the byte
// figures may belong to a slightly different moment.
TemplateSearcherStats TemplateSearcher::stats() const {
  std::lock_guard lock(state_->mutex);
  TemplateSearcherStats result = state_->counts;
  result.bytes_held = state_->meter.current();
  result.peak_bytes = state_->meter.peak();
  return result;
}

void TemplateSearcher::release_memory() {
  // Freed after the lock is let go: tens of megabytes need not hold up other searches.
  std::list<std::shared_ptr<FrameSpectrum>> frames;
  std::list<std::shared_ptr<TemplateSpectrum>> templates;
  std::vector<FftwMemory> idle;
  // Declared after the three containers and so destroyed before them: the mutex is released first,
  // and only then is their memory freed. Moving this line above them would reverse that.
  std::lock_guard lock(state_->mutex);
  frames = state_->frames.take_all();
  templates = state_->templates.take_all();
  idle = std::exchange(state_->idle, {});
}

// Constructed once, at the first call, even if several threads arrive together. Its frame limit of
// 0 sends searches through best_match_streamed, whose product and channel buffers are the two kept
// idle.
TemplateSearcher& shared_template_searcher() {
  // Few searches meet their frame again: keeping none saves two spectra's memory at a search's
  // height for a little more work on those few.
  static TemplateSearcher searcher({.frames = 0, .templates = 1, .idle_buffers = 2});
  return searcher;
}

}  // namespace ravelin
