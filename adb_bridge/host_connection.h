#pragma once
// One connection to the ADB server carrying one request (or a transport switch and then one
// device service), all under a single deadline.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/tcp_socket.h"

namespace ravelin {

class HostConnection {
 public:
  // Connects to the server; failures name the server's address.
  HostConnection(const std::string& host, int port, platform::Deadline deadline);

  // Sends `service` and reads the status. FAIL raises host_protocol::ServerFailure with the
  // server's reason; a close before the status or a bad status raises a protocol error.
  void request(std::string_view service);
  // The hex-length-prefixed text that follows OKAY for host:devices, host:connect, ...
  std::string read_length_prefixed();
  // Everything up to the server's close. More than `limit` bytes is an error.
  std::vector<std::uint8_t> read_to_end(std::size_t limit);
  // Exactly `size` bytes into `out`, or fewer when the stream ends; returns the count.
  std::size_t read_up_to(std::uint8_t* out, std::size_t size);
  // Switches to the device `serial`; later requests go to that device.
  void switch_to_device(const std::string& serial);

 private:
  std::string read_exact(std::size_t size, const char* what);

  platform::TcpSocket socket_;
  platform::Deadline deadline_;
  std::string service_;  // the request in progress, for error messages
};

}  // namespace ravelin
