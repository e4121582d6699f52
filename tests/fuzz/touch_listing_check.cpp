// What the device says about its touchscreen: `getevent -p`, `dumpsys input` and the CPU ABI.
#include <optional>
#include <string>

#include "adb_bridge/touch_device.h"
#include "tests/fuzz/promise.h"

namespace ravelin::fuzz {
namespace {

bool same(const std::optional<touch::AxisRange>& a, const std::optional<touch::AxisRange>& b) {
  return a.has_value() == b.has_value() && (!a || *a == *b);
}

bool same(const std::optional<touch::TouchDevice>& a, const std::optional<touch::TouchDevice>& b) {
  if (a.has_value() != b.has_value()) return false;
  if (!a) return true;
  return a->node == b->node && a->name == b->name && a->x == b->x && a->y == b->y &&
         a->protocol == b->protocol && a->direct == b->direct &&
         a->has_btn_touch == b->has_btn_touch && a->has_tracking_id == b->has_tracking_id &&
         same(a->pressure, b->pressure) && same(a->touch_major, b->touch_major);
}

// "/dev/input/event" and one to four digits: the node goes into a shell command line.
bool plain_event_node(std::string_view node) {
  constexpr std::string_view prefix = "/dev/input/event";
  if (!node.starts_with(prefix)) return false;
  const std::string_view digits = node.substr(prefix.size());
  if (digits.empty() || digits.size() > 4) return false;
  for (char c : digits)
    if (c < '0' || c > '9') return false;
  return true;
}

std::string with_crlf(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

bool valid_range(const touch::AxisRange& r) { return r.min <= r.max; }

void check_listing(std::string_view listing) {
  const std::optional<touch::TouchDevice> found = touch::find_touchscreen(listing);
  if (found) {
    require(plain_event_node(found->node), "touchscreen: a node that is not /dev/input/eventN");
    require(touch::is_event_node(found->node), "touchscreen: is_event_node disagrees");
    require(listing.find(found->node) != std::string_view::npos,
            "touchscreen: a node that the listing does not hold");
    for (char c : found->name) {
      const auto byte = static_cast<unsigned char>(c);
      require(byte >= 0x20 && byte != 0x7f, "touchscreen: a name holding a control byte");
    }
    require(valid_range(found->x) && valid_range(found->y),
            "touchscreen: an axis whose minimum lies above its maximum");
    require(!found->pressure || valid_range(*found->pressure), "touchscreen: bad pressure range");
    require(!found->touch_major || valid_range(*found->touch_major),
            "touchscreen: bad touch-major range");
  }
  // Windows line ends, as some shells hand them over, say the same.
  require(same(found, touch::find_touchscreen(with_crlf(listing))),
          "touchscreen: the listing with CR LF line ends reads differently");
}

void check_orientation(std::string_view dumpsys) {
  const int quarter_turns = touch::parse_surface_orientation(dumpsys);
  require(quarter_turns >= 0 && quarter_turns <= 3, "orientation outside 0 to 3");
  if (dumpsys.find("SurfaceOrientation:") == std::string_view::npos)
    require(quarter_turns == 0, "an orientation read from a text without one");
  require(touch::parse_surface_orientation(with_crlf(dumpsys)) == quarter_turns,
          "orientation: CR LF line ends read differently");
}

void check_abi(std::string_view abi) {
  const std::optional<int> size = touch::record_size_for_abi(abi);
  require(!size || *size == 16 || *size == 24, "an event record size other than 16 or 24");
}

}  // namespace

void check_touch_listing(Input input) {
  const std::string_view text = as_text(input);
  check_listing(text);
  check_orientation(text);
  check_abi(text.substr(0, 16));
}

}  // namespace ravelin::fuzz
