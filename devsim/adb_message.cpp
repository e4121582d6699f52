/*
 * Turns messages into wire bytes and received bytes back into messages. The encoder writes the
 * header words in the order in which the parser reads them, so the two must change together. On
 * the receiving side, feed() appends whatever arrived and next() hands out messages until it
 * returns nothing, since one read may hold several messages or only part of one. The received
 * checksum is passed on in the message and not compared here.
 */
#include "devsim/adb_message.h"

#include <cstdio>

namespace devsim::adb {
namespace {

// Lowest byte first: A_CNXN, 0x4E584E43, goes out as 43 4E 58 4E, which reads CNXN as text.
void put_u32(std::string& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8)
    out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

std::uint32_t get_u32(const char* bytes) {
  std::uint32_t value = 0;
  // The unsigned char cast keeps a byte such as 0xFF from sign-extending over the bits already
  // gathered.
  for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes[i]);
  return value;
}

}  // namespace

std::string command_name(std::uint32_t command) {
  switch (command) {
    case A_CNXN:
      return "CNXN";
    case A_AUTH:
      return "AUTH";
    case A_OPEN:
      return "OPEN";
    case A_OKAY:
      return "OKAY";
    case A_WRTE:
      return "WRTE";
    case A_CLSE:
      return "CLSE";
    case A_SYNC:
      return "SYNC";
    case A_STLS:
      return "STLS";
    default:
      break;
  }
  char text[16];
  std::snprintf(text, sizeof text, "0x%08x", command);
  return text;
}

std::uint32_t payload_checksum(std::string_view payload) {
  std::uint32_t sum = 0;
  for (unsigned char c : payload) sum += c;
  return sum;
}

std::string encode_header(std::uint32_t command, std::uint32_t arg0, std::uint32_t arg1,
                          std::string_view payload, bool with_checksum) {
  std::string header;
  header.reserve(HEADER_SIZE);
  put_u32(header, command);
  put_u32(header, arg0);
  put_u32(header, arg1);
  put_u32(header, static_cast<std::uint32_t>(payload.size()));
  put_u32(header, with_checksum ? payload_checksum(payload) : 0);
  put_u32(header, command ^ 0xFFFFFFFFu);
  return header;
}

std::string encode_message(const Message& message, bool with_checksum) {
  return encode_header(message.command, message.arg0, message.arg1, message.payload,
                       with_checksum) +
         message.payload;
}

void MessageParser::feed(std::string_view bytes) {
  // Consumed bytes are dropped only when they are all or more than half of the buffer, so fewer
  // bytes move than are freed: with 124 of 200 consumed, 76 move.
  if (offset_ > 0 && offset_ == buffer_.size()) {
    buffer_.clear();
    offset_ = 0;
  } else if (offset_ > buffer_.size() / 2) {
    buffer_.erase(0, offset_);
    offset_ = 0;
  }
  buffer_.append(bytes);
}

std::optional<Message> MessageParser::next() {
  if (pending() < HEADER_SIZE) return std::nullopt;
  const char* header = buffer_.data() + offset_;
  Message message;
  message.command = get_u32(header);
  message.arg0 = get_u32(header + 4);
  message.arg1 = get_u32(header + 8);
  const std::uint32_t length = get_u32(header + 12);
  message.checksum = get_u32(header + 16);
  const std::uint32_t magic = get_u32(header + 20);
  if (magic != (message.command ^ 0xFFFFFFFFu)) {
    throw ProtocolError("bad magic in message header (command " + command_name(message.command) +
                        ")");
  }
  if (length > max_payload_) {
    throw ProtocolError("payload of " + std::to_string(length) + " bytes exceeds the limit of " +
                        std::to_string(max_payload_));
  }
  // Nothing is consumed yet, so the next call reads this header again from the same offset.
  if (pending() < HEADER_SIZE + length) return std::nullopt;
  message.payload.assign(buffer_, offset_ + HEADER_SIZE, length);
  offset_ += HEADER_SIZE + length;
  return message;
}

}  // namespace devsim::adb
