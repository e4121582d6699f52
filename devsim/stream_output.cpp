/*
 * Splits shell output into length-prefixed packets and hands each to the stream in one write; the
 * exit status goes out the same way, as one byte of data.
 */
#include "devsim/stream_output.h"

#include <algorithm>
#include <string>

namespace devsim {

void ShellV2Output::send(PacketId id, std::string_view bytes) {
  // One packet per WRTE keeps every packet within the peer's limit.
  const std::size_t data_limit =
      std::max<std::size_t>(max_payload_, PACKET_HEADER_SIZE + 1) - PACKET_HEADER_SIZE;
  while (!bytes.empty()) {
    const std::string_view data = bytes.substr(0, data_limit);
    std::string packet;
    packet.reserve(PACKET_HEADER_SIZE + data.size());
    packet.push_back(static_cast<char>(id));
    const auto length = static_cast<std::uint32_t>(data.size());
    // Lowest byte first: a length of 300 goes out as 2C 01 00 00.
    for (int shift = 0; shift < 32; shift += 8) {
      packet.push_back(static_cast<char>((length >> shift) & 0xFF));
    }
    packet.append(data);
    // A failed write abandons the remaining bytes.
    if (!stream_.write(packet)) return;
    bytes.remove_prefix(data.size());
  }
}

void ShellV2Output::exit(int status) {
  const char code = static_cast<char>(status & 0xFF);
  send(EXIT, std::string_view(&code, 1));
}

}  // namespace devsim
