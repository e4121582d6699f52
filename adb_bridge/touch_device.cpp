/*
 * Turns text printed by the device's tools into the facts needed to write touch events to it. The
 * listing is read line by line into one record per device, and the touchscreen is then chosen from
 * those records. Text that does not parse is left out or replaced by a default, never thrown as an
 * error. An axis therefore counts as present only when its code and its range could both be read.
 */
#include "adb_bridge/touch_device.h"

#include <charconv>
#include <map>

#include "platform/plain_text.h"

namespace ravelin::touch {
namespace {

// Accepts the text only when all of it is a hex number that fits 32 bits. "0035" gives 0x35, while
// "0x35" is refused because from_chars stops at the x.
std::optional<std::uint32_t> parse_hex(std::string_view text) {
  std::uint32_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// The number after "NAME " in "value 0, min 0, max 32767, fuzz 0".
std::optional<std::int32_t> field(std::string_view text, std::string_view name) {
  std::string key = std::string(name) + " ";
  std::size_t at = 0;
  for (;;) {
    at = text.find(key, at);
    if (at == std::string_view::npos) return std::nullopt;
    // The name must start the text or follow a space or comma; otherwise the end of a longer word
    // would pass for it. A rejected match is stepped over and the search goes on.
    if (at == 0 || text[at - 1] == ' ' || text[at - 1] == ',') break;
    at += key.size();
  }
  std::string_view rest = text.substr(at + key.size());
  std::int32_t value = 0;
  auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), value);
  if (error != std::errc() || end == rest.data()) return std::nullopt;
  return value;
}

// The name reaches reports and terminals: control bytes (a stray CR, an escape) become '?'.
std::string printable_name(std::string_view name) {
  std::string out(name);
  for (char& c : out) {
    // Where char is signed, the bytes of a UTF-8 name are negative and would all compare below
    // 0x20; the cast keeps them intact.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f) c = '?';
  }
  return out;
}

struct Listed {
  std::string node;
  std::string name;
  std::map<std::uint16_t, AxisRange> abs;
  bool btn_touch = false;
  bool direct = false;
};

// One code entry of an ABS line: "0035  : value 0, min 0, max 32767, ..."
void read_abs_entry(std::string_view entry, Listed& device) {
  auto colon = entry.find(':');
  if (colon == std::string_view::npos) return;
  auto code = parse_hex(trim(entry.substr(0, colon)));
  auto min = field(entry.substr(colon + 1), "min");
  auto max = field(entry.substr(colon + 1), "max");
  // An entry with a missing number or a reversed range is dropped, which later reads as the device
  // not having that axis.
  if (code && min && max && *min <= *max)
    device.abs[static_cast<std::uint16_t>(*code)] = {*min, *max};
}

void read_key_codes(std::string_view codes, Listed& device) {
  std::size_t at = 0;
  while (at < codes.size()) {
    auto start = codes.find_first_not_of(' ', at);
    if (start == std::string_view::npos) break;
    auto end = codes.find(' ', start);
    auto word = codes.substr(start, end == std::string_view::npos ? end : end - start);
    // A word that is not hex parses to nothing, which never equals BTN_TOUCH, so it needs no check
    // of its own.
    if (parse_hex(word) == BTN_TOUCH) device.btn_touch = true;
    if (end == std::string_view::npos) break;
    at = end;
  }
}

std::vector<Listed> parse_listing(std::string_view text) {
  std::vector<Listed> devices;
  enum class Section { none, events, props } section = Section::none;
  // Kept between lines because continuation lines carry no type: "0036  : value 0, ..." after an
  // ABS line is still read as ABS.
  std::string event_type;
  for (std::string_view raw : split_lines(text)) {
    std::string_view line = trim(raw);
    if (line.starts_with("add device")) {
      devices.emplace_back();
      auto colon = line.find(':');
      if (colon != std::string_view::npos) devices.back().node = trim(line.substr(colon + 1));
      // Without this reset, the new device's first lines would be read under the section the
      // previous device ended in.
      section = Section::none;
      continue;
    }
    // Anything before the first "add device" line has no record to go to.
    if (devices.empty() || line.empty()) continue;
    Listed& device = devices.back();
    if (line.starts_with("name:")) {
      std::string_view name = trim(line.substr(5));
      if (name.size() >= 2 && name.front() == '"' && name.back() == '"')
        name = name.substr(1, name.size() - 2);
      device.name = printable_name(name);
    } else if (line == "events:") {
      section = Section::events;
      event_type.clear();
    } else if (line == "input props:") {
      section = Section::props;
    } else if (section == Section::props) {
      if (line == "INPUT_PROP_DIRECT") device.direct = true;
    } else if (section == Section::events) {
      // "ABS (0003): 0035  : value ..." starts a type; later lines continue it.
      std::string_view entry = line;
      auto paren = line.find(" (");
      auto close = line.find("):");
      if (paren != std::string_view::npos && close != std::string_view::npos && paren < close) {
        // "ABS (0003): 0035  : value 0" splits into the type "ABS" and the entry "0035  : value
        // 0", the same shape as a continuation line, so one reader serves both.
        event_type = line.substr(0, paren);
        entry = trim(line.substr(close + 2));
      }
      if (event_type == "ABS") read_abs_entry(entry, device);
      if (event_type == "KEY") read_key_codes(entry, device);
    } else {
      section = Section::none;
    }
  }
  return devices;
}

std::optional<AxisRange> axis(const Listed& device, std::uint16_t code) {
  auto found = device.abs.find(code);
  if (found == device.abs.end()) return std::nullopt;
  return found->second;
}

}  // namespace

bool is_event_node(std::string_view path) {
  constexpr std::string_view prefix = "/dev/input/event";
  // One to four digits must follow the prefix: "event2" passes, "event" and "event12345" do not.
  if (!path.starts_with(prefix) || path.size() == prefix.size() || path.size() > prefix.size() + 4)
    return false;
  for (char c : path.substr(prefix.size()))
    if (c < '0' || c > '9') return false;
  return true;
}

std::optional<TouchDevice> find_touchscreen(std::string_view getevent_listing) {
  std::optional<TouchDevice> chosen;
  for (const Listed& listed : parse_listing(getevent_listing)) {
    auto x = axis(listed, ABS_MT_POSITION_X);
    auto y = axis(listed, ABS_MT_POSITION_Y);
    if (!x || !y || !is_event_node(listed.node)) continue;
    // The first candidate is held until a direct one replaces it, and a direct one is final. With
    // A indirect, then B and C direct, the result is B.
    if (chosen && (chosen->direct || !listed.direct)) continue;
    TouchDevice device;
    device.node = listed.node;
    device.name = listed.name;
    device.x = *x;
    device.y = *y;
    // In the Linux multitouch protocol, type B devices address contacts by slot, so the slot axis
    // tells the two types apart.
    device.protocol = axis(listed, ABS_MT_SLOT) ? Protocol::type_b : Protocol::type_a;
    device.direct = listed.direct;
    device.has_btn_touch = listed.btn_touch;
    device.has_tracking_id = axis(listed, ABS_MT_TRACKING_ID).has_value();
    device.pressure = axis(listed, ABS_MT_PRESSURE);
    device.touch_major = axis(listed, ABS_MT_TOUCH_MAJOR);
    chosen = device;
  }
  return chosen;
}

int parse_surface_orientation(std::string_view dumpsys_input) {
  constexpr std::string_view key = "SurfaceOrientation:";
  auto at = dumpsys_input.find(key);
  if (at == std::string_view::npos) return 0;
  std::string_view rest = trim(dumpsys_input.substr(at + key.size()));
  int value = 0;
  auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), value);
  // A value outside 0 to 3 counts as unreadable and gives 0, so callers always get a valid quarter
  // turn.
  if (error != std::errc() || value < 0 || value > 3) return 0;
  return value;
}

std::optional<int> record_size_for_abi(std::string_view abi) {
  abi = trim(abi);
  // A record is a timestamp of two longs, then 8 bytes of type, code and value: 16 + 8 with 64-bit
  // longs, 8 + 8 with 32-bit ones.
  if (abi == "x86_64" || abi == "arm64-v8a" || abi == "mips64" || abi == "riscv64") return 24;
  if (abi == "x86" || abi == "armeabi-v7a" || abi == "armeabi" || abi == "mips") return 16;
  return std::nullopt;
}

}  // namespace ravelin::touch
