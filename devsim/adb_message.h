#pragma once
// The ADB device transport's message: a 24-byte header of six little-endian words, then the
// payload. The parser validates each header before it trusts the length.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace devsim::adb {

inline constexpr std::uint32_t A_CNXN = 0x4E584E43;
inline constexpr std::uint32_t A_AUTH = 0x48545541;
inline constexpr std::uint32_t A_OPEN = 0x4E45504F;
inline constexpr std::uint32_t A_OKAY = 0x59414B4F;
inline constexpr std::uint32_t A_WRTE = 0x45545257;
inline constexpr std::uint32_t A_CLSE = 0x45534C43;
inline constexpr std::uint32_t A_SYNC = 0x434E5953;
inline constexpr std::uint32_t A_STLS = 0x534C5453;

inline constexpr std::uint32_t VERSION_MIN = 0x01000000;
// From this version on, checksums are sent as 0 and not checked.
inline constexpr std::uint32_t VERSION_SKIP_CHECKSUM = 0x01000001;
inline constexpr std::size_t MAX_PAYLOAD = 1024 * 1024;
inline constexpr std::size_t HEADER_SIZE = 24;

struct Message {
  std::uint32_t command = 0;
  std::uint32_t arg0 = 0;
  std::uint32_t arg1 = 0;
  std::string payload;
  // As received; encoding computes its own.
  std::uint32_t checksum = 0;
};

class ProtocolError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// "CNXN", "OKAY", ... or the hex value of an unknown command.
std::string command_name(std::uint32_t command);
std::uint32_t payload_checksum(std::string_view payload);

// The 24 header bytes for a message with `payload_size` bytes of payload.
std::string encode_header(std::uint32_t command, std::uint32_t arg0, std::uint32_t arg1,
                          std::string_view payload, bool with_checksum);
std::string encode_message(const Message& message, bool with_checksum);

// Accumulates received bytes and cuts them into messages.
class MessageParser {
 public:
  explicit MessageParser(std::size_t max_payload = MAX_PAYLOAD) : max_payload_(max_payload) {}

  void feed(std::string_view bytes);
  // The next complete message, or nothing while more bytes are needed. A header with a wrong
  // magic or a payload above the limit throws ProtocolError; the parser is unusable after.
  std::optional<Message> next();
  // Bytes received and not yet returned as part of a message.
  std::size_t pending() const { return buffer_.size() - offset_; }

 private:
  std::size_t max_payload_;
  std::string buffer_;
  std::size_t offset_ = 0;
};

}  // namespace devsim::adb
