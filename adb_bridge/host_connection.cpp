/*
 * Runs requests over one TCP socket to the ADB server and turns what goes wrong into exceptions
 * that name the request. The constructor connects, request() sends the framed service and consumes
 * the 4-byte status, and after OKAY the caller picks the reader that suits the answer:
 * length-prefixed text, everything up to the close, or a buffer of its own. The deadline stored at
 * construction goes into each socket call, so a slow step leaves less time for the later ones.
 */
#include "adb_bridge/host_connection.h"

#include <stdexcept>

#include <fmt/format.h>

#include "adb_bridge/host_protocol.h"

namespace ravelin {

namespace hp = host_protocol;

namespace {

platform::TcpSocket connect_to_server(const std::string& host, int port,
                                      platform::Deadline deadline) {
  try {
    return platform::TcpSocket::connect(host, port, deadline);
  } catch (const platform::SocketTimeout& e) {
    // A time-out keeps its type while gaining the address, so callers can still tell it from other
    // failures.
    throw platform::SocketTimeout(fmt::format("ADB server at {}:{}: {}", host, port, e.what()));
  } catch (const std::runtime_error& e) {
    throw std::runtime_error(
        fmt::format("ADB server at {}:{} unreachable: {}", host, port, e.what()));
  }
}

// Socket errors named after the request they interrupted.
template <typename F>
auto in_context(const std::string& service, F&& op) -> decltype(op()) {
  try {
    return op();
  } catch (const platform::SocketTimeout& e) {
    throw platform::SocketTimeout(
        fmt::format("adb {}: {}", hp::describe_service(service), e.what()));
  } catch (const hp::ProtocolFault&) {
    // Passed on untouched, because ProtocolFault is a runtime_error and the next handler would
    // flatten it to the base type.
    throw;
  } catch (const std::runtime_error& e) {
    throw std::runtime_error(fmt::format("adb {}: {}", hp::describe_service(service), e.what()));
  }
}

}  // namespace

HostConnection::HostConnection(const std::string& host, int port, platform::Deadline deadline)
    : socket_(connect_to_server(host, port, deadline)), deadline_(deadline) {}

std::string HostConnection::read_exact(std::size_t size, const char* what) {
  std::string out(size, '\0');
  std::size_t got =
      in_context(service_, [&] { return socket_.read_up_to(out.data(), size, deadline_); });
  if (got < size) {
    throw hp::ProtocolFault(
        fmt::format("adb {}: server closed the connection after {} of {} "
                    "bytes of the {}",
                    hp::describe_service(service_), got, size, what));
  }
  return out;
}

void HostConnection::request(std::string_view service) {
  // Stored before the write so that even a failed send names this request; the later reads use it
  // too.
  service_ = std::string(service);
  std::string frame = hp::encode_request(service);
  in_context(service_, [&] { socket_.write_all(frame, deadline_); });
  std::string status = read_exact(4, "status");
  if (hp::parse_status(status) == hp::Status::okay) return;
  // FAIL is followed by its own length and text: "000c" announces 12 bytes of reason.
  std::string reason =
      read_exact(hp::parse_hex_length(read_exact(4, "failure length")), "failure text");
  throw hp::ServerFailure(service_, reason);
}

std::string HostConnection::read_length_prefixed() {
  return read_exact(hp::parse_hex_length(read_exact(4, "answer length")), "answer");
}

std::vector<std::uint8_t> HostConnection::read_to_end(std::size_t limit) {
  // One byte more than the limit tells a full answer from an oversized one. With a limit of 10 the
  // buffer holds 11: ten bytes leave room for the read that returns 0, while an eleventh fills it
  // and raises the error.
  std::vector<std::uint8_t> out(std::min<std::size_t>(limit, 64 * 1024) + 1);
  std::size_t used = 0;
  for (;;) {
    if (used == out.size()) {
      if (used > limit) {
        throw std::runtime_error(fmt::format("adb {}: output larger than {} bytes",
                                             hp::describe_service(service_), limit));
      }
      out.resize(std::min(out.size() * 2, limit + 1));
    }
    std::size_t n = in_context(service_, [&] {
      return socket_.read_some(out.data() + used, out.size() - used, deadline_);
    });
    if (n == 0) break;
    used += n;
  }
  out.resize(used);
  return out;
}

std::size_t HostConnection::read_up_to(std::uint8_t* out, std::size_t size) {
  return in_context(service_, [&] { return socket_.read_up_to(out, size, deadline_); });
}

void HostConnection::switch_to_device(const std::string& serial) {
  request("host:transport:" + serial);
}

}  // namespace ravelin
