/*
 * Implements AdbClient and AdbDevice over TCP connections to an ADB server. Each request opens a
 * connection of its own with a deadline; device commands first switch it to the serial and then
 * ask for a shell or exec stream. HostDevice is also the TouchShell of its own TapPath, so a tap
 * comes back as shell commands on the same device. The read-only server address is shared by the
 * client and its devices, so a device handle stays usable after the client is gone. Captures share
 * one buffer per device, guarded by capture_mutex_.
 */
#include "adb_bridge/host_client.h"

#include <cstring>
#include <memory>
#include <mutex>
#include <span>
#include <stdexcept>
#include <vector>

#include <fmt/format.h>
#include <opencv2/imgproc.hpp>

#include "adb_bridge/fast_tap.h"
#include "adb_bridge/host_connection.h"
#include "adb_bridge/host_protocol.h"
#include "adb_bridge/screencap_png.h"
#include "adb_bridge/screencap_raw.h"
#include "adb_bridge/touch_probe.h"
#include "platform/tcp_socket.h"

namespace ravelin {

namespace hp = host_protocol;

namespace {

// 64u << 20 is 64 MiB, or 67108864 bytes; it bounds the memory that a command with endless output
// can take.
constexpr std::size_t MAX_SHELL_OUTPUT = 64u << 20;
constexpr std::size_t MAX_PNG_CAPTURE = 128u << 20;

struct ServerAddress {
  std::string host;
  int port = 0;
  HostClientOptions options;

  HostConnection open(double budget_s) const {
    return HostConnection(host, port, platform::deadline_after(budget_s));
  }
};

// A command's stream kept open while other commands run; read once they are done.
class PendingStream final : public touch::PendingOutput {
 public:
  explicit PendingStream(HostConnection connection) : connection_(std::move(connection)) {}
  std::string collect() override {
    std::string out;
    std::uint8_t buffer[256];  // small reads: a time-out loses at most this much
    try {
      for (;;) {
        std::size_t got = connection_.read_up_to(buffer, sizeof buffer);
        out.append(reinterpret_cast<const char*>(buffer), got);
        // A read shorter than the buffer means that the stream has ended: 600 bytes arrive as 256,
        // 256 and 88, and the last one stops the loop.
        if (got < sizeof buffer || out.size() > MAX_LISTENER_OUTPUT) break;
      }
    } catch (const std::runtime_error&) {
      // The budget ran out: what arrived so far is the answer.
    }
    return out;
  }

 private:
  static constexpr std::size_t MAX_LISTENER_OUTPUT = 1u << 20;
  HostConnection connection_;
};

// The TouchShell base is private, so its run and start serve the tap path alone and other users go
// through AdbDevice. Each handle owns its TapPath, so a handle taken after a reconnect probes the
// touchscreen again at its first tap.
class HostDevice final : public AdbDevice, private touch::TouchShell {
 public:
  // Passing *this from a constructor that is still running is fine here because TapPath only
  // stores the reference. The same reference points into this object, so a copied or moved device
  // would leave its tap path bound to the old one.
  HostDevice(std::shared_ptr<const ServerAddress> server, std::string serial)
      : server_(std::move(server)), serial_(std::move(serial)), tap_path_(*this) {}

  touch::TapPath& tap_path() { return tap_path_; }

  const std::string& serial() const override { return serial_; }

  DisplaySize display_size() override {
    return hp::parse_wm_size(run_shell("wm size", server_->options.request_timeout_s));
  }

  cv::Mat screencap_rgb() override { return capture(screencap::ChannelOrder::rgb); }
  cv::Mat screencap_bgr() override { return capture(screencap::ChannelOrder::bgr); }

  // Written touch events when the device allows them, `input tap` otherwise.
  void tap(int x, int y) override { tap_path_.tap(x, y); }

  void swipe(double x1, double y1, double x2, double y2, double duration_s) override {
    std::string command = hp::swipe_command(x1, y1, x2, y2, duration_s);
    // `input swipe` returns only after the gesture, so its length is added to the budget;
    // otherwise a long swipe would use up the time meant for the command itself.
    run_shell(command, server_->options.command_timeout_s + duration_s);
  }

  std::string shell(const std::string& command) override {
    return run_shell(command, server_->options.command_timeout_s);
  }

 private:
  std::string run(const std::string& command) override {
    return run_shell(command, server_->options.command_timeout_s);
  }
  std::unique_ptr<touch::PendingOutput> start(const std::string& command,
                                              double budget_s) override {
    // The budget starts here and not in collect, so the time spent on other commands in between
    // counts against it.
    HostConnection c = open_device(platform::deadline_after(budget_s));
    c.request("shell:" + command);
    return std::make_unique<PendingStream>(std::move(c));
  }

  HostConnection open_device(platform::Deadline deadline) const {
    HostConnection c(server_->host, server_->port, deadline);
    c.switch_to_device(serial_);
    return c;
  }

  // The whole output once the command has ended (the device closes the stream then).
  std::string run_shell(const std::string& command, double budget_s) const {
    auto c = open_device(platform::deadline_after(budget_s));
    c.request("shell:" + command);
    auto bytes = c.read_to_end(MAX_SHELL_OUTPUT);
    return std::string(bytes.begin(), bytes.end());
  }

  // The raw form first; the PNG form only when the device refuses the raw one or sends
  // something that is no raw capture.
  cv::Mat capture(screencap::ChannelOrder order) {
    // One deadline covers both forms: the time the raw attempt uses is no longer there for the PNG
    // attempt.
    auto deadline = platform::deadline_after(server_->options.capture_timeout_s);
    std::string raw_problem;
    {
      // Opened outside the inner try, so a failure to reach the device leaves capture at once; the
      // PNG form would need the same connection.
      HostConnection c = open_device(deadline);
      try {
        c.request("exec:screencap");
        return read_raw(c, order);
      } catch (const hp::ServerFailure& e) {
        // The text is copied because the exception ends with this block, while the message for a
        // double failure needs both reasons.
        raw_problem = e.what();
      } catch (const screencap::MalformedCapture& e) {
        raw_problem = e.what();
      }
    }
    try {
      auto c = open_device(deadline);
      c.request("exec:screencap -p");
      cv::Mat rgb = screencap::decode_png(c.read_to_end(MAX_PNG_CAPTURE));
      // The decoded picture is in red-green-blue order, so only a caller that wants the other
      // order pays for a conversion.
      if (order == screencap::ChannelOrder::rgb) return rgb;
      cv::Mat bgr;
      cv::cvtColor(rgb, bgr, cv::COLOR_RGB2BGR);
      return bgr;
    } catch (const std::runtime_error& e) {
      throw std::runtime_error(
          fmt::format("screen capture failed: raw form: {}; PNG form: {}", raw_problem, e.what()));
    }
  }

  // Filled straight from the socket into memory kept from one capture to the next: a fresh
  // block of a capture's size each time costs the system new pages every time.
  cv::Mat read_raw(HostConnection& c, screencap::ChannelOrder order) {
    std::uint8_t header[screencap::SHORT_HEADER];
    std::size_t got = c.read_up_to(header, sizeof header);
    // Only the bytes that arrived are passed on, so a stream that ends inside the header is not
    // parsed together with uninitialised memory.
    auto h = screencap::parse_raw_header(std::span<const std::uint8_t>(header, got));
    // One byte beyond the longest form shows a stream that is too long.
    const std::size_t capacity = screencap::LONG_HEADER + h.pixel_bytes + 1;
    // Held until decode_raw has returned, because it reads from the shared buffer. The header is
    // read before this, so a second capture waits only for the pixels.
    std::lock_guard lock(capture_mutex_);
    if (capture_buffer_.size() < capacity) {
      // The old block is released before the larger one is allocated, so the two do not exist
      // together and resize has no old pixels to copy. The buffer grows but does not shrink.
      capture_buffer_ = std::vector<std::uint8_t>();
      capture_buffer_.resize(capacity);
    }
    std::uint8_t* buffer = capture_buffer_.data();
    // The header goes back in front of the pixels so that decode_raw sees the stream whole. In the
    // long form, the header bytes beyond SHORT_HEADER arrive with the read below.
    std::memcpy(buffer, header, sizeof header);
    // The read stops at the end of the stream, so a complete long-form capture gives capacity - 1
    // bytes, a short-form one fewer, and a total equal to capacity means surplus data.
    std::size_t total =
        sizeof header + c.read_up_to(buffer + sizeof header, capacity - sizeof header);
    return screencap::decode_raw(std::span<const std::uint8_t>(buffer, total), order);
  }

  std::shared_ptr<const ServerAddress> server_;
  std::string serial_;
  touch::TapPath tap_path_;
  std::mutex capture_mutex_;
  std::vector<std::uint8_t> capture_buffer_;
};

class HostClient final : public AdbClient {
 public:
  explicit HostClient(std::shared_ptr<const ServerAddress> server) : server_(std::move(server)) {}

  std::string connect(const std::string& address, double timeout_s) override {
    // Written as a negation so that NaN is refused too; `timeout_s < 0` would let it through.
    if (!(timeout_s >= 0)) throw std::invalid_argument("connect time-out must be >= 0");
    // The time-out is not part of the request; it only limits how long this side waits. The margin
    // comes on top, so the server's answer can still arrive when its own attempt takes the full
    // time.
    auto c = server_->open(timeout_s + server_->options.connect_margin_s);
    c.request("host:connect:" + address);
    return c.read_length_prefixed();
  }

  std::vector<DeviceEntry> list_devices() override {
    auto c = server_->open(server_->options.request_timeout_s);
    c.request("host:devices");
    return hp::parse_device_list(c.read_length_prefixed());
  }

  std::shared_ptr<AdbDevice> device(const std::string& serial) override {
    // Nothing is sent here, so an unknown serial shows up at the first operation on the handle.
    return std::make_shared<HostDevice>(server_, serial);
  }

 private:
  std::shared_ptr<const ServerAddress> server_;
};

}  // namespace

TapPathReport probe_tap_path(const std::string& host, int port, const std::string& serial,
                             const HostClientOptions& options) {
  auto server = std::make_shared<const ServerAddress>(ServerAddress{host, port, options});
  HostDevice device(server, serial);
  TapPathReport report;
  // This first call runs the probe and the health check; the two calls after it read the stored
  // outcome. A failed probe does not throw but appears as the reason in the path text.
  report.fast = device.tap_path().fast();
  report.path = device.tap_path().description();
  report.probe = device.tap_path().probe();
  report.description = report.path + "; " + touch::describe_probe(report.probe);
  return report;
}

std::unique_ptr<AdbClient> make_host_client(const std::string& host, int port) {
  return make_host_client(host, port, HostClientOptions{});
}

std::unique_ptr<AdbClient> make_host_client(const std::string& host, int port,
                                            const HostClientOptions& options) {
  return std::make_unique<HostClient>(
      std::make_shared<const ServerAddress>(ServerAddress{host, port, options}));
}

}  // namespace ravelin
