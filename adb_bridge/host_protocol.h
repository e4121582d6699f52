#pragma once
// The ADB host protocol's framing and the parsing of its text answers, as pure functions.
#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "adb_bridge/adb_client.h"

namespace ravelin::host_protocol {

// The server's length fields are 4 hex digits, so no request or answer text exceeds this.
inline constexpr std::size_t MAX_FRAME_LENGTH = 0xFFFF;

// A FAIL answer: what() names the request, reason() is the server's own text.
class ServerFailure : public std::runtime_error {
 public:
  ServerFailure(const std::string& service, std::string reason);
  const std::string& reason() const { return reason_; }

 private:
  std::string reason_;
};

// Raised when the server's bytes do not follow the protocol.
class ProtocolFault : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// "000chost:version": 4 lowercase hex digits of the length, then the service.
std::string encode_request(std::string_view service);

// The value of a 4-byte hex length field; anything but 4 hex digits is a ProtocolFault.
std::size_t parse_hex_length(std::string_view field);

enum class Status { okay, fail };
// "OKAY" or "FAIL"; anything else is a ProtocolFault naming the bytes.
Status parse_status(std::string_view field);

// Bytes as a readable quoted text for error messages: printable ASCII kept, the rest escaped.
std::string printable(std::string_view bytes);

// A service name shortened for error messages.
std::string describe_service(std::string_view service);

// The payload of host:devices: lines of "serial<TAB>state".
std::vector<DeviceEntry> parse_device_list(std::string_view text);

// The output of `wm size`: the override size when one is set, else the physical size.
DisplaySize parse_wm_size(std::string_view text);

// Shell command lines of the input tool. Coordinates print without trailing zeros (integers when
// whole); the swipe's duration is whole milliseconds. Non-finite values are rejected.
std::string tap_command(int x, int y);
std::string swipe_command(double x1, double y1, double x2, double y2, double duration_s);
std::string format_coordinate(double value);

}  // namespace ravelin::host_protocol
