/*
 * Decodes input records written to a simulated touchscreen, keeps them in a bounded history and
 * turns finished touches into display taps. Each write filters and applies its records under the
 * mutex, then wakes waiting readers and calls the sinks with the lock released. Positions gather
 * in working state until a sync report, which decides whether the first finger went down or up.
 * Readers address events by a running number that survives trimming of the history.
 */
#include "devsim/touch_node.h"

#include <charconv>
#include <cstring>

namespace devsim {
namespace {

constexpr std::uint16_t EV_SYN = 0, EV_KEY = 1, EV_ABS = 3;
constexpr std::uint16_t SYN_REPORT = 0, SYN_MT_REPORT = 2;
constexpr std::uint16_t BTN_TOUCH = 0x14a;
constexpr std::uint16_t SLOT = 0x2f, TOUCH_MAJOR = 0x30, POS_X = 0x35, POS_Y = 0x36,
                        TRACKING_ID = 0x39, PRESSURE = 0x3a;
constexpr std::size_t HISTORY_LIMIT = 4096;

// Little-endian: starts at the highest byte and shifts down to p[0], so bytes 4A 01 give 0x14A. At
// most four bytes fit the result.
std::uint32_t le(const unsigned char* p, int bytes) {
  std::uint32_t value = 0;
  for (int i = bytes - 1; i >= 0; --i) value = (value << 8) | p[i];
  return value;
}

std::string hex4(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "%04x", value);
  return text;
}

std::string abs_line(std::uint16_t code, std::int32_t min, std::int32_t max) {
  return hex4(code) + "  : value 0, min " + std::to_string(min) + ", max " + std::to_string(max) +
         ", fuzz 0, flat 0, resolution 0\n";
}

}  // namespace

TouchNode::TouchNode(int display_width, int display_height)
    : display_width_(display_width), display_height_(display_height) {}

void TouchNode::configure(const TouchConfig& config) {
  std::lock_guard lock(mutex_);
  config_ = config;
}

TouchConfig TouchNode::config() const {
  std::lock_guard lock(mutex_);
  return config_;
}

std::string TouchNode::path() const {
  return "/dev/input/event" + std::to_string(config().node_number);
}

bool TouchNode::writable() const { return config().writable; }

int TouchNode::natural_width() const {
  // An odd number of quarter turns swaps the sides: a 1280x720 display at rotation 1 is 720 wide
  // by nature.
  return config().rotation % 2 ? display_height_ : display_width_;
}
int TouchNode::natural_height() const {
  return config().rotation % 2 ? display_width_ : display_height_;
}

std::string TouchNode::listing() const {
  const TouchConfig c = config();
  std::string text;
  // The buttons take the two lowest node numbers the touchscreen leaves free: with the touchscreen
  // on 1 they get 0 and 2.
  int others[2];
  for (int i = 0, n = 0; n < 2; ++i)
    if (i != c.node_number) others[n++] = i;
  const char* names[2] = {"Power Button", "bst_keyboard"};
  for (int i = 0; i < 2; ++i) {
    text += "add device " + std::to_string(i + 1) + ": /dev/input/event" +
            std::to_string(others[i]) + "\n  name:     \"" + names[i] +
            "\"\n  events:\n    KEY (0001): 0074  0066  008b\n  input props:\n    <none>\n";
  }
  text += "add device 3: " + path() + "\n  name:     \"bst_touchscreen\"\n  events:\n";
  text += "    KEY (0001): " + hex4(BTN_TOUCH) + "\n";
  std::string abs;
  if (c.type_b) abs += abs_line(SLOT, 0, SLOTS - 1);
  abs += abs_line(TOUCH_MAJOR, 0, 255);
  abs += abs_line(POS_X, c.x.min, c.x.max);
  abs += abs_line(POS_Y, c.y.min, c.y.max);
  if (c.type_b) abs += abs_line(TRACKING_ID, 0, 65535) + abs_line(PRESSURE, 0, 255);
  // The first code follows the type's label, the rest are indented under it.
  bool first = true;
  for (std::size_t at = 0; at < abs.size();) {
    // One past the newline, so each piece keeps its line end. The last line ends in a newline too,
    // which is what lets the loop stop.
    std::size_t end = abs.find('\n', at) + 1;
    text += (first ? "    ABS (0003): " : "                ") + abs.substr(at, end - at);
    first = false;
    at = end;
  }
  text += "  input props:\n    INPUT_PROP_DIRECT\n";
  return text;
}

// Reads config_ without locking, so the caller must hold mutex_. Slot, tracking id and pressure
// count as unknown codes on a type A screen.
bool TouchNode::supports(const RawEvent& e) const {
  if (e.type == EV_SYN) return e.code == SYN_REPORT || e.code == SYN_MT_REPORT;
  if (e.type == EV_KEY) return e.code == BTN_TOUCH;
  if (e.type != EV_ABS) return false;
  if (e.code == TOUCH_MAJOR || e.code == POS_X || e.code == POS_Y) return true;
  return config_.type_b && (e.code == SLOT || e.code == TRACKING_ID || e.code == PRESSURE);
}

bool TouchNode::write(std::string_view bytes) {
  if (bytes.size() < RECORD_SIZE) return false;
  std::vector<Tap> taps;
  {
    std::lock_guard lock(mutex_);
    for (std::size_t at = 0; at + RECORD_SIZE <= bytes.size(); at += RECORD_SIZE) {
      // A 64-bit record opens with a 16-byte timestamp, which is skipped. Type, code and value
      // follow at offsets 16, 18 and 20.
      auto p = reinterpret_cast<const unsigned char*>(bytes.data() + at + 16);
      RawEvent event{static_cast<std::uint16_t>(le(p, 2)), static_cast<std::uint16_t>(le(p + 2, 2)),
                     static_cast<std::int32_t>(le(p + 4, 4))};
      if (!supports(event)) continue;  // the kernel drops codes the device lacks
      history_.push_back(event);
      if (auto tap = apply(event)) taps.push_back(*tap);
    }
    // Cuts to half the limit, so the erase does not recur on every write: 4097 events lose 2049
    // and keep 2048. Adding the cut to trimmed_ keeps the running numbers of the remaining events
    // unchanged.
    if (history_.size() > HISTORY_LIMIT) {
      std::size_t cut = history_.size() - HISTORY_LIMIT / 2;
      history_.erase(history_.begin(), history_.begin() + static_cast<std::ptrdiff_t>(cut));
      trimmed_ += cut;
    }
  }
  written_cv_.notify_all();
  // The lock is released by now, so a sink may call back into this node without deadlock. Taps
  // were collected in record order and are delivered in it.
  for (const Tap& tap : taps) {
    if (tap.inside && tap_sink_) tap_sink_(tap.x, tap.y);
    if (!tap.inside && drop_sink_) drop_sink_(tap.raw_x, tap.raw_y);
  }
  return true;
}

// Runs with mutex_ held. Axis events only update working state; a tap can come only from
// SYN_REPORT. BTN_TOUCH reaches the history but does not affect taps.
std::optional<TouchNode::Tap> TouchNode::apply(const RawEvent& e) {
  if (e.type == EV_ABS) {
    if (config_.type_b) {
      // A slot number outside 0 to 9 is ignored and the previous slot stays selected, which keeps
      // the indexing below in bounds.
      if (e.code == SLOT && e.value >= 0 && e.value < SLOTS) slot_ = e.value;
      if (e.code == TRACKING_ID) slots_[slot_].tracking_id = e.value < 0 ? -1 : e.value;
      if (e.code == POS_X) slots_[slot_].x = e.value;
      if (e.code == POS_Y) slots_[slot_].y = e.value;
    } else {
      if (e.code == POS_X) pending_x_ = e.value;
      if (e.code == POS_Y) pending_y_ = e.value;
    }
    return std::nullopt;
  }
  if (e.type != EV_SYN) return std::nullopt;
  if (!config_.type_b && e.code == SYN_MT_REPORT) {
    // Ends one type A contact. It counts only if both axes arrived since the last separator, and
    // both are cleared so that the next finger cannot inherit them.
    if (pending_x_ && pending_y_) frame_contacts_.push_back({*pending_x_, *pending_y_});
    pending_x_.reset();
    pending_y_.reset();
    return std::nullopt;
  }
  if (e.code != SYN_REPORT) return std::nullopt;
  return config_.type_b ? sync_type_b() : sync_type_a();
}

// Compares each slot with its state at the last report. The first finger down becomes primary, and
// only its lifting makes a tap, at the point where it went down; later movement is ignored. A
// second finger already down when the primary lifts does not take over, because its slot shows no
// new contact.
std::optional<TouchNode::Tap> TouchNode::sync_type_b() {
  std::optional<Tap> tap;
  for (int i = 0; i < SLOTS; ++i) {
    const bool was = committed_[i].tracking_id >= 0;
    const bool is = slots_[i].tracking_id >= 0;
    if (!was && is && !touching_) {
      touching_ = true;
      primary_slot_ = i;
      touch_x_ = slots_[i].x;
      touch_y_ = slots_[i].y;
    }
    if (was && !is && touching_ && primary_slot_ == i) {
      touching_ = false;
      auto pixel = to_display(touch_x_, touch_y_);
      tap = Tap{pixel.has_value(), pixel ? pixel->first : 0, pixel ? pixel->second : 0, touch_x_,
                touch_y_};
    }
    committed_[i] = slots_[i];
  }
  return tap;
}

// Type A has no ids, so a report without contacts means that all fingers are up. The first contact
// listed when the touch begins fixes the tap's position; later reports with contacts change
// nothing.
std::optional<TouchNode::Tap> TouchNode::sync_type_a() {
  std::optional<Tap> tap;
  if (!touching_ && !frame_contacts_.empty()) {
    touching_ = true;
    touch_x_ = frame_contacts_.front().first;
    touch_y_ = frame_contacts_.front().second;
  } else if (touching_ && frame_contacts_.empty()) {
    touching_ = false;
    auto pixel = to_display(touch_x_, touch_y_);
    tap = Tap{pixel.has_value(), pixel ? pixel->first : 0, pixel ? pixel->second : 0, touch_x_,
              touch_y_};
  }
  frame_contacts_.clear();
  pending_x_.reset();
  pending_y_.reset();
  return tap;
}

// Android: offset * extent / steps along the panel's axes, then turned with the display.
std::optional<std::pair<int, int>> TouchNode::to_display(std::int32_t raw_x,
                                                         std::int32_t raw_y) const {
  const TouchRange rx = config_.x, ry = config_.y;
  if (raw_x < rx.min || raw_x > rx.max || raw_y < ry.min || raw_y > ry.max) return std::nullopt;
  // Counts the steps inclusively, so the largest raw value stays on the last pixel: with 0 to
  // 32767 across 1280 pixels, 16384 gives 640 and 32767 gives 1279. The arithmetic is 64-bit
  // because a wide range times the extent can overflow 32 bits.
  const std::int64_t nx = static_cast<std::int64_t>(rx.max) - rx.min + 1;
  const std::int64_t ny = static_cast<std::int64_t>(ry.max) - ry.min + 1;
  const bool turned = config_.rotation % 2 != 0;
  const std::int64_t w = turned ? display_height_ : display_width_;  // natural width
  const std::int64_t h = turned ? display_width_ : display_height_;
  const std::int64_t fx = raw_x - static_cast<std::int64_t>(rx.min);
  const std::int64_t fy = raw_y - static_cast<std::int64_t>(ry.min);
  // Distances from the far edge, for axes that a rotation mirrors.
  const std::int64_t bx = rx.max - static_cast<std::int64_t>(raw_x);
  const std::int64_t by = ry.max - static_cast<std::int64_t>(raw_y);
  switch (config_.rotation) {
    case 1:
      // On a 1280x720 display with both ranges 0 to 32767, raw (0, 0) lands at (0, 719): the
      // panel's y runs along the display's x, and its x runs upwards.
      return std::pair<int, int>(static_cast<int>(fy * h / ny), static_cast<int>(bx * w / nx));
    case 2:
      return std::pair<int, int>(static_cast<int>(bx * w / nx), static_cast<int>(by * h / ny));
    case 3:
      return std::pair<int, int>(static_cast<int>(by * h / ny), static_cast<int>(fx * w / nx));
    default:
      return std::pair<int, int>(static_cast<int>(fx * w / nx), static_cast<int>(fy * h / ny));
  }
}

std::uint64_t TouchNode::written() const {
  std::lock_guard lock(mutex_);
  return trimmed_ + history_.size();
}

std::vector<RawEvent> TouchNode::events_since(std::uint64_t first, std::size_t count) const {
  std::lock_guard lock(mutex_);
  std::vector<RawEvent> out;
  // Events already trimmed are skipped, so the result may begin later than asked. Subtracting
  // trimmed_ turns a running number into a history index.
  for (std::uint64_t i = std::max(first, trimmed_);
       i < trimmed_ + history_.size() && out.size() < count; ++i)
    out.push_back(history_[static_cast<std::size_t>(i - trimmed_)]);
  return out;
}

std::vector<RawEvent> TouchNode::wait_for_events(std::size_t count,
                                                 std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  // Taken under the same lock the wait starts with, so no write can slip in uncounted between the
  // two.
  const std::uint64_t first = trimmed_ + history_.size();
  written_cv_.wait_for(lock, timeout, [&] { return trimmed_ + history_.size() >= first + count; });
  // events_since locks the same non-recursive mutex, so it must be free first. After a timeout the
  // call returns whatever did arrive.
  lock.unlock();
  return events_since(first, count);
}

std::optional<TouchRange> parse_touch_range(std::string_view text) {
  auto colon = text.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  TouchRange range;
  auto parse = [](std::string_view part, std::int32_t& out) {
    // Requires the number to fill its whole part: "0:32767" passes, while "0:32767 " and "1:2:3"
    // fail.
    auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), out);
    return !part.empty() && error == std::errc() && end == part.data() + part.size();
  };
  if (!parse(text.substr(0, colon), range.min) || !parse(text.substr(colon + 1), range.max) ||
      range.min >= range.max)
    return std::nullopt;
  return range;
}

}  // namespace devsim
