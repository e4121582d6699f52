/*
 * Builds the text sent to the ADB server or to a device's shell and parses the text that comes
 * back, keeping no state between calls. Bad arguments raise std::invalid_argument before any text
 * is returned. A malformed length, status or device line raises ProtocolFault with the offending
 * bytes made readable by printable(), whereas a missing display size is a plain runtime_error,
 * since it comes from a command's output and not from the framing.
 */
#include "adb_bridge/host_protocol.h"

#include <charconv>
#include <cmath>
#include <optional>

#include <fmt/format.h>

#include "platform/plain_text.h"

namespace ravelin::host_protocol {

namespace {

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<int> parse_positive(std::string_view s) {
  int value = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  // Empty input and overflow show up in ec, and the end check rejects trailing text, so "900px"
  // gives nothing instead of 900.
  if (ec != std::errc() || end != s.data() + s.size() || value <= 0) return std::nullopt;
  return value;
}

// "1600x900" -> size; anything else -> nothing.
std::optional<DisplaySize> parse_dimensions(std::string_view s) {
  s = trim(s);
  auto x = s.find('x');
  if (x == std::string_view::npos) return std::nullopt;
  auto w = parse_positive(s.substr(0, x));
  auto h = parse_positive(s.substr(x + 1));
  if (!w || !h) return std::nullopt;
  return DisplaySize{*w, *h};
}

void require_finite(double v, const char* what) {
  if (!std::isfinite(v))
    throw std::invalid_argument(fmt::format("{} is not a finite number", what));
}

}  // namespace

// The base class is initialised before reason_, so the text is formatted while reason still holds
// its value, and only then moved.
ServerFailure::ServerFailure(const std::string& service, std::string reason)
    : std::runtime_error(fmt::format("adb {}: {}", describe_service(service), reason)),
      reason_(std::move(reason)) {}

std::string encode_request(std::string_view service) {
  if (service.empty()) throw std::invalid_argument("empty ADB request");
  // A longer service would need a fifth hex digit, and the server would take that digit as the
  // start of the service.
  if (service.size() > MAX_FRAME_LENGTH) {
    throw std::invalid_argument(fmt::format("ADB request too long: {} bytes (at most {})",
                                            service.size(), MAX_FRAME_LENGTH));
  }
  return fmt::format("{:04x}{}", service.size(), service);
}

std::size_t parse_hex_length(std::string_view field) {
  std::size_t value = 0;
  // A bad digit counts as 0 and only clears ok; the sum is then discarded by the throw. For "001f"
  // the value runs 0, 0, 1, 31.
  bool ok = field.size() == 4;
  for (char c : field) {
    int d = hex_digit(c);
    if (d < 0) ok = false;
    value = value * 16 + static_cast<std::size_t>(d < 0 ? 0 : d);
  }
  if (!ok) throw ProtocolFault("ADB protocol fault: bad length field " + printable(field));
  return value;
}

Status parse_status(std::string_view field) {
  if (field == "OKAY") return Status::okay;
  if (field == "FAIL") return Status::fail;
  throw ProtocolFault("ADB protocol fault: unexpected status " + printable(field));
}

std::string printable(std::string_view bytes) {
  std::string out = "'";
  for (unsigned char c : bytes) {
    // Backslash and quote are escaped as well, so the quoted text stays unambiguous: a real
    // newline prints as \x0a, a literal backslash as \x5c.
    if (c >= 0x20 && c < 0x7f && c != '\\' && c != '\'') {
      out += static_cast<char>(c);
    } else {
      out += fmt::format("\\x{:02x}", c);
    }
  }
  return out + "'";
}

std::string describe_service(std::string_view service) {
  constexpr std::size_t SHOWN = 80;
  if (service.size() <= SHOWN) return std::string(service);
  return std::string(service.substr(0, SHOWN)) + "...";
}

std::vector<DeviceEntry> parse_device_list(std::string_view text) {
  std::vector<DeviceEntry> devices;
  for (auto line : split_lines(text)) {
    if (trim(line).empty()) continue;
    auto tab = line.find('\t');
    // A tab at position 0 means an empty serial. Blank lines were skipped above, so an empty
    // payload gives an empty list and no fault.
    if (tab == 0 || tab == std::string_view::npos) {
      throw ProtocolFault("ADB protocol fault: bad device list line " + printable(line));
    }
    devices.push_back({std::string(line.substr(0, tab)), std::string(trim(line.substr(tab + 1)))});
  }
  return devices;
}

DisplaySize parse_wm_size(std::string_view text) {
  std::optional<DisplaySize> physical;
  std::optional<DisplaySize> override_size;
  for (auto line : split_lines(text)) {
    auto colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    auto label = trim(line.substr(0, colon));
    if (label == "Physical size") physical = parse_dimensions(line.substr(colon + 1));
    if (label == "Override size") override_size = parse_dimensions(line.substr(colon + 1));
  }
  // An override line that does not parse leaves this empty, and the physical size is used instead.
  if (override_size) return *override_size;
  if (physical) return *physical;
  throw std::runtime_error("cannot read the display size from 'wm size' output " +
                           printable(text.substr(0, 200)));
}

std::string format_coordinate(double value) {
  require_finite(value, "coordinate");
  // Fixed notation always has a point, which stops the zero stripping before it reaches whole
  // digits: "540.500000" becomes "540.5", and "100.000000" becomes "100." and then "100". A tiny
  // negative such as -0.0000001 ends as "-0", hence the last replacement.
  std::string text = fmt::format("{:.6f}", value);
  while (text.back() == '0') text.pop_back();
  if (text.back() == '.') text.pop_back();
  if (text == "-0") text = "0";
  return text;
}

std::string tap_command(int x, int y) { return fmt::format("input tap {} {}", x, y); }

std::string swipe_command(double x1, double y1, double x2, double y2, double duration_s) {
  require_finite(duration_s, "swipe duration");
  if (duration_s < 0) throw std::invalid_argument("swipe duration is negative");
  // Rounded, not cut: 0.2506 s gives 251 ms. The upper bound is tested while the value is still a
  // double, so the later cast to long long is in range.
  double ms = std::round(duration_s * 1000.0);
  if (ms > 3'600'000.0) throw std::invalid_argument("swipe duration longer than an hour");
  return fmt::format("input swipe {} {} {} {} {}", format_coordinate(x1), format_coordinate(y1),
                     format_coordinate(x2), format_coordinate(y2), static_cast<long long>(ms));
}

}  // namespace ravelin::host_protocol
