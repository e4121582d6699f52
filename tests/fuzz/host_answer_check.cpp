// The ADB server's answers: length fields, statuses, device lists and `wm size` texts.
#include <charconv>
#include <optional>
#include <string>
#include <vector>

#include "adb_bridge/host_protocol.h"
#include "tests/fuzz/promise.h"
#include "tests/fuzz/reference_text.h"

namespace ravelin::fuzz {
namespace {

namespace hp = host_protocol;

// Runs one fuzzed text through the parsers of the ADB server's answers and compares each outcome
// with one worked out here by simple rules: sound input must give the same value, unsound input
// must be refused. Refusals have to arrive as ProtocolFault, except for the display size, where a
// plain std::runtime_error is wanted. The checks share no state, so their order does not matter.
bool is_hex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

void check_length_field(std::string_view field) {
  bool four_hex = field.size() == 4;
  for (char c : field) four_hex = four_hex && is_hex(c);
  try {
    const std::size_t value = hp::parse_hex_length(field);
    require(four_hex, "a length field other than 4 hex digits was accepted");
    require(value <= hp::MAX_FRAME_LENGTH, "a length beyond 4 hex digits");
    // The conversion's own result needs no look, since the field is known to be 4 hex digits by
    // now: "001a" must have been read as 26.
    std::size_t expected = 0;
    std::from_chars(field.data(), field.data() + field.size(), expected, 16);
    require(value == expected, "a length field read as another number");
  } catch (const hp::ProtocolFault& fault) {
    require(!four_hex, "4 hex digits refused as a length");
    require(std::string_view(fault.what()).find(hp::printable(field)) != std::string_view::npos,
            "a length fault that does not show the bytes");
  }
}

void check_status(std::string_view field) {
  try {
    const hp::Status status = hp::parse_status(field);
    // A status other than okay has to come from "FAIL", so the two swapped would show here.
    require(field == (status == hp::Status::okay ? "OKAY" : "FAIL"), "a status read wrongly");
  } catch (const hp::ProtocolFault& fault) {
    require(field != "OKAY" && field != "FAIL", "OKAY or FAIL refused");
    require(std::string_view(fault.what()).find(hp::printable(field)) != std::string_view::npos,
            "a status fault that does not show the bytes");
  }
}

// printable() is quoted, plain ASCII, and can be read back to the very bytes.
void check_printable(std::string_view bytes) {
  const std::string text = hp::printable(bytes);
  require(text.size() >= 2 && text.front() == '\'' && text.back() == '\'',
          "printable text is not quoted");
  std::string back;
  // The bounds leave out the opening and the closing quote.
  for (std::size_t i = 1; i + 1 < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    require(c >= 0x20 && c < 0x7f, "printable text holds a byte that is not printable");
    require(c != '\'', "a quote inside printable text");
    if (c != '\\') {
      back += static_cast<char>(c);
      continue;
    }
    // An escape is a backslash, 'x' and two hex digits, and all of it must lie before the closing
    // quote. As a lone backslash is refused, a backslash byte itself has to be printed as an
    // escape too.
    require(i + 4 < text.size() && text[i + 1] == 'x', "a stray backslash in printable text");
    unsigned value = 0;
    std::from_chars(text.data() + i + 2, text.data() + i + 4, value, 16);
    back += static_cast<char>(value);
    // Together with the loop's own step this passes the escape's four characters.
    i += 3;
  }
  require(back == bytes, "printable text does not give back its bytes");
}

// Each line that is not blank is one device: the serial before the first tab, the state after
// it without surrounding blanks; any other line is a protocol fault.
void check_device_list(std::string_view text) {
  // The expected list is built before the parser runs, so that the same result serves both
  // outcomes: devices to compare, or a refusal that must be justified.
  std::vector<DeviceEntry> expected;
  bool sound = true;
  for (std::string_view line : reference_lines(text)) {
    if (trimmed(line).empty()) continue;
    const std::size_t tab = line.find('\t');
    // A tab in first place means an empty serial, which is as wrong as no tab at all.
    if (tab == 0 || tab == std::string_view::npos) {
      // One bad line spoils the whole list, so the devices gathered before it are not compared.
      sound = false;
      break;
    }
    const std::string_view state = trimmed(line.substr(tab + 1));
    expected.push_back({std::string(line.substr(0, tab)), std::string(state)});
  }
  try {
    const std::vector<DeviceEntry> devices = hp::parse_device_list(text);
    require(sound, "a device list with a line lacking serial and tab was accepted");
    require(devices.size() == expected.size(), "device list: wrong number of devices");
    for (std::size_t i = 0; i < devices.size(); ++i) {
      const DeviceEntry& d = devices[i];
      require(!d.serial.empty(), "device list: an empty serial");
      require(d.serial.find_first_of("\t\n") == std::string::npos,
              "device list: a serial holding a tab or line break");
      require(d.serial == expected[i].serial, "device list: serial is not the text before the tab");
      require(d.state == expected[i].state, "device list: state is not the rest of the line");
    }
  } catch (const hp::ProtocolFault&) {
    require(!sound, "a sound device list was refused");
  }
}

// "WxH" with both sides decimal digits and above 0; blanks around it ignored.
std::optional<DisplaySize> dimensions(std::string_view s) {
  s = trimmed(s);
  // Splitting at the first 'x' leaves a second one in the height, where it is refused as no digit.
  // "1080x1920" gives 1080 and 1920, while "1080 x 1920" gives nothing, because blanks inside are
  // not trimmed.
  const std::size_t x = s.find('x');
  if (x == std::string_view::npos) return std::nullopt;
  auto side = [](std::string_view digits) -> std::optional<int> {
    if (digits.empty()) return std::nullopt;
    long long value = 0;
    for (char c : digits) {
      if (c < '0' || c > '9') return std::nullopt;
      value = value * 10 + (c - '0');
      // Tested after each digit, so value stays far below the limit of long long however many
      // digits follow.
      if (value > 0x7fffffff) return std::nullopt;
    }
    if (value == 0) return std::nullopt;
    return static_cast<int>(value);
  };
  const auto w = side(s.substr(0, x));
  const auto h = side(s.substr(x + 1));
  if (!w || !h) return std::nullopt;
  return DisplaySize{*w, *h};
}

// The last "Override size:" line when it holds a size, else the last "Physical size:" line.
void check_wm_size(std::string_view text) {
  std::optional<DisplaySize> physical;
  std::optional<DisplaySize> override_size;
  for (std::string_view line : reference_lines(text)) {
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    const std::string_view label = trimmed(line.substr(0, colon));
    // A later line replaces an earlier one even when it holds no size: a good "Override size"
    // followed by an unreadable one leaves no override, and the physical size counts again.
    if (label == "Physical size") physical = dimensions(line.substr(colon + 1));
    if (label == "Override size") override_size = dimensions(line.substr(colon + 1));
  }
  const std::optional<DisplaySize> expected = override_size ? override_size : physical;
  try {
    const DisplaySize size = hp::parse_wm_size(text);
    require(expected.has_value(), "a display size read from a text that gives none");
    require(size.width > 0 && size.height > 0, "a display size that is not positive");
    require(size.width == expected->width && size.height == expected->height,
            "the display size is not the one the text gives");
  } catch (const hp::ProtocolFault&) {
    // This handler stands before the one for std::runtime_error, so a ProtocolFault cannot pass
    // there as a rightful refusal.
    broken("wm size: a protocol fault instead of a plain error");
  } catch (const std::runtime_error&) {
    require(!expected.has_value(), "a text with a display size was refused");
  }
}

}  // namespace

void check_host_answer(Input input) {
  const std::string_view text = as_text(input);
  check_length_field(text.substr(0, 4));
  // Short texts are also tried whole, because the cut to 4 bytes above would hide fields of 5 or 6
  // bytes, which must be refused for their length.
  if (text.size() <= 6) check_length_field(text);
  check_status(text.substr(0, 4));
  check_printable(text);
  check_device_list(text);
  check_wm_size(text);
}

}  // namespace ravelin::fuzz
