#pragma once
// What the bridge needs from an ADB client. The real one speaks the ADB host protocol to an ADB
// server; tests use an in-memory fake.
#include <memory>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

namespace ravelin {

struct DeviceEntry {
  std::string serial;
  std::string state;  // "device", "offline", "unauthorized", ...
};

struct DisplaySize {
  int width = 0;
  int height = 0;
};

// Addresses one serial; taking a handle does not test the device.
class AdbDevice {
 public:
  virtual ~AdbDevice() = default;
  virtual const std::string& serial() const = 0;
  virtual DisplaySize display_size() = 0;
  // The whole display as an 8-bit, 3-channel picture in red-green-blue order.
  virtual cv::Mat screencap_rgb() = 0;
  // The same in blue-green-red order, the engine's; a client that can convert the device's
  // pixels straight into it saves a pass over the picture and its memory.
  virtual cv::Mat screencap_bgr();
  virtual void tap(int x, int y) = 0;
  virtual void swipe(double x1, double y1, double x2, double y2, double duration_s) = 0;
  // The command's output text (possibly empty); throws only when the device cannot be reached.
  virtual std::string shell(const std::string& command) = 0;
};

class AdbClient {
 public:
  virtual ~AdbClient() = default;
  // Asks the server to connect to a TCP device "host:port"; returns the server's answer text.
  virtual std::string connect(const std::string& address, double timeout_s) = 0;
  // The devices the server lists, in its order.
  virtual std::vector<DeviceEntry> list_devices() = 0;
  virtual std::shared_ptr<AdbDevice> device(const std::string& serial) = 0;
};

}  // namespace ravelin
