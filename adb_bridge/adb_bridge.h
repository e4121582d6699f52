#pragma once
// One ADB connection to the emulator device: port discovery, retry with reconnect, one
// reentrant lock around every device operation.
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include <opencv2/core.hpp>

#include "adb_bridge/adb_client.h"
#include "platform/clock.h"
#include "platform/random.h"

namespace ravelin {

struct BridgeDeps {
  std::shared_ptr<Clock> clock;    // default: the system clock
  std::shared_ptr<Random> random;  // default: the system random source
};

class AdbBridge {
 public:
  // Connects through a real ADB server at host:port.
  explicit AdbBridge(const std::string& serial = "127.0.0.1:5555",
                     const std::string& host = "127.0.0.1", int port = 5037, BridgeDeps deps = {});
  // Connects through the given client (tests, or a client made elsewhere).
  AdbBridge(std::unique_ptr<AdbClient> client, const std::string& serial, BridgeDeps deps = {});

  AdbBridge(const AdbBridge&) = delete;
  AdbBridge& operator=(const AdbBridge&) = delete;

  // Screen frame: 8-bit, 3-channel, blue-green-red.
  cv::Mat screenshot();
  void tap(double x, double y);
  void swipe(double x1, double y1, double x2, double y2, int duration_ms = 200);
  std::string shell(const std::string& cmd);
  bool is_app_running(const std::string& package);
  void start_app(const std::string& package);
  // Ends the app's process ("am force-stop"); errors are dropped as for start_app, since the
  // caller learns the outcome through is_app_running.
  void stop_app(const std::string& package);
  bool is_device_alive();
  bool _reconnect();

  std::string current_serial();  // `serial`, read under the lock

  const int width;
  const int height;

 private:
  // Everything the constructor learns before the const size can be set.
  struct Init {
    std::unique_ptr<AdbClient> client;
    std::shared_ptr<Clock> clock;
    std::shared_ptr<Random> random;
    std::string serial;
    std::shared_ptr<AdbDevice> device;
    DisplaySize size;
  };
  static Init connect_device(std::unique_ptr<AdbClient> client, const std::string& serial,
                             BridgeDeps deps);
  explicit AdbBridge(Init init);
  std::string _resolve_serial(const std::string& preferred);
  template <typename F>
  auto _with_retry(F&& op) -> decltype(op());

  std::unique_ptr<AdbClient> client_;
  std::shared_ptr<Clock> clock_;
  std::shared_ptr<Random> random_;
  std::recursive_mutex lock_;
  std::string serial_;
  std::shared_ptr<AdbDevice> device_;
};

}  // namespace ravelin
