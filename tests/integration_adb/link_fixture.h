#pragma once
// A private ADB server and, when a test asks for one, ravelin-devsim as its device.
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <opencv2/core.hpp>

#include "adb_bridge/adb_bridge.h"
#include "adb_bridge/host_client.h"
#include "tests/adb_host_client/private_server/devsim_process.h"
#include "tests/adb_host_client/private_server/private_adb_server.h"

namespace ravelin::testing {

// Whether two frames are the same, pixel for pixel.
inline bool same_pixels(const cv::Mat& a, const cv::Mat& b) {
  return a.size() == b.size() && a.type() == b.type() && cv::norm(a, b, cv::NORM_INF) == 0;
}

class AdbLinkTest : public ::testing::Test {
 protected:
  // `scan_emulator_ports`: let the server look for emulators on 5555-5585 by itself.
  void start_server(bool scan_emulator_ports = false) {
    server_ = std::make_unique<PrivateAdbServer>(scan_emulator_ports);
  }
  DevsimProcess& start_devsim(int adb_port, int width = 1600, int height = 900) {
    DevsimSettings settings;
    settings.adb_port = adb_port;
    settings.width = width;
    settings.height = height;
    devsim_ = std::make_unique<DevsimProcess>(RAVELIN_DEVSIM_PATH, settings);
    return *devsim_;
  }
  std::unique_ptr<AdbClient> client() const {
    return make_host_client("127.0.0.1", server_->port());
  }
  std::unique_ptr<AdbBridge> bridge(const std::string& serial, BridgeDeps deps = {}) const {
    return std::make_unique<AdbBridge>(serial, "127.0.0.1", server_->port(), std::move(deps));
  }
  DevsimProcess& devsim() { return *devsim_; }

  // The emulator ports the test relies on must be quiet, or it would find another device.
  static ::testing::AssertionResult ports_free(int first, int last) {
    for (int port = first; port <= last; ++port) {
      if (port_in_use(port)) {
        return ::testing::AssertionFailure()
               << "port " << port << " is taken by another process; this test needs " << first
               << "-" << last << " free";
      }
    }
    return ::testing::AssertionSuccess();
  }

  // Declared before the device so the device ends first.
  std::unique_ptr<PrivateAdbServer> server_;
  std::unique_ptr<DevsimProcess> devsim_;
};

}  // namespace ravelin::testing
