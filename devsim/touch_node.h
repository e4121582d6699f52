#pragma once
// The device's touchscreen as an evdev node: what `getevent -p` lists, input_event records
// written into it by the shell (the way a rooted or permissive device allows), and the taps
// those records make. Raw values map to pixels the way Android's touch mapper does.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace devsim {

struct TouchRange {
  std::int32_t min = 0;
  std::int32_t max = 32767;
};

struct TouchConfig {
  int node_number = 2;  // /dev/input/eventN
  bool type_b = true;   // multi-touch slots; type A otherwise
  TouchRange x;
  TouchRange y;
  bool writable = false;  // the shell may write the node (Android 9 and earlier)
  int rotation = 0;       // quarter turns of the display against the panel
};

struct RawEvent {
  std::uint16_t type = 0;
  std::uint16_t code = 0;
  std::int32_t value = 0;
};

class TouchNode {
 public:
  // Called with display pixels when a contact ends inside the display.
  using TapSink = std::function<void(int x, int y)>;
  // Called for contacts that began outside the display, which Android drops.
  using DropSink = std::function<void(std::int32_t raw_x, std::int32_t raw_y)>;

  TouchNode(int display_width, int display_height);

  void configure(const TouchConfig& config);
  TouchConfig config() const;
  std::string path() const;
  bool writable() const;
  // The display in its natural orientation, as `wm size` reports it.
  int natural_width() const;
  int natural_height() const;
  void on_tap(TapSink sink) { tap_sink_ = std::move(sink); }
  void on_drop(DropSink sink) { drop_sink_ = std::move(sink); }

  // The `getevent -p` listing: two buttons first, then the touchscreen.
  std::string listing() const;

  static constexpr std::size_t RECORD_SIZE = 24;  // this device's shell is 64-bit
  // One write(2) of `bytes`; false (EINVAL) when it holds less than one record. Trailing bytes
  // of a partial record are ignored, as the kernel does.
  bool write(std::string_view bytes);

  // Waits up to `timeout` for `count` events written from now on; returns those that came.
  std::vector<RawEvent> wait_for_events(std::size_t count, std::chrono::milliseconds timeout);
  // Events written so far, for a listener to start from.
  std::uint64_t written() const;
  std::vector<RawEvent> events_since(std::uint64_t first, std::size_t count) const;

 private:
  struct Slot {
    std::int32_t tracking_id = -1;
    std::int32_t x = 0;
    std::int32_t y = 0;
  };
  struct Tap {
    bool inside = false;
    int x = 0;
    int y = 0;
    std::int32_t raw_x = 0;
    std::int32_t raw_y = 0;
  };

  bool supports(const RawEvent& event) const;
  // A finished tap when this event ends the first finger's contact.
  std::optional<Tap> apply(const RawEvent& event);
  std::optional<Tap> sync_type_b();
  std::optional<Tap> sync_type_a();
  std::optional<std::pair<int, int>> to_display(std::int32_t raw_x, std::int32_t raw_y) const;

  int display_width_;
  int display_height_;
  mutable std::mutex mutex_;
  std::condition_variable written_cv_;
  TouchConfig config_;
  std::vector<RawEvent> history_;
  std::uint64_t trimmed_ = 0;  // events dropped from the front of history_
  static constexpr int SLOTS = 10;
  Slot slots_[SLOTS];
  Slot committed_[SLOTS];
  int slot_ = 0;
  std::optional<std::int32_t> pending_x_;
  std::optional<std::int32_t> pending_y_;
  std::vector<std::pair<std::int32_t, std::int32_t>> frame_contacts_;
  // The first finger of the current gesture: where it went down.
  bool touching_ = false;
  int primary_slot_ = 0;
  std::int32_t touch_x_ = 0;
  std::int32_t touch_y_ = 0;
  TapSink tap_sink_;
  DropSink drop_sink_;
};

// "MIN:MAX" with MIN < MAX.
std::optional<TouchRange> parse_touch_range(std::string_view text);

}  // namespace devsim
