#pragma once
// Shell output onto a stream: raw bytes (exec:, plain shell:) or shell protocol v2 packets.
#include <string_view>

#include "devsim/adb_stream.h"
#include "devsim/shell_commands.h"

namespace devsim {

// Without the shell protocol stdout and stderr share the stream, as on a device.
class RawStreamOutput final : public ShellOutput {
 public:
  explicit RawStreamOutput(AdbStream& stream) : stream_(stream) {}
  void out(std::string_view bytes) override { stream_.write(bytes); }
  void err(std::string_view bytes) override { stream_.write(bytes); }

 private:
  AdbStream& stream_;
};

// Shell protocol v2: 1 id byte, a little-endian 32-bit length, then the data.
class ShellV2Output final : public ShellOutput {
 public:
  enum PacketId : unsigned char {
    STDIN = 0,
    STDOUT = 1,
    STDERR = 2,
    EXIT = 3,
    CLOSE_STDIN = 4,
    WINDOW_SIZE = 5
  };
  static constexpr std::size_t PACKET_HEADER_SIZE = 5;

  ShellV2Output(AdbStream& stream, std::size_t max_payload)
      : stream_(stream), max_payload_(max_payload) {}
  void out(std::string_view bytes) override { send(STDOUT, bytes); }
  void err(std::string_view bytes) override { send(STDERR, bytes); }
  void exit(int status);

 private:
  void send(PacketId id, std::string_view bytes);
  AdbStream& stream_;
  std::size_t max_payload_;
};

}  // namespace devsim
