/*
 * Drives one device through an AdbClient and hides short connection losses from the caller.
 * connect_device gathers the clock, random source, serial, handle and display size first, so that
 * the private constructor can set the const width and height. Screenshots, taps and shell commands
 * go through _with_retry, which answers a failure with a pause and _reconnect; that call may
 * replace serial_ and device_, so both are used under lock_. A swipe and the liveness check run
 * once, and the app functions built on shell drop its errors.
 */
#include "adb_bridge/adb_bridge.h"

#include <cmath>
#include <exception>
#include <limits>
#include <stdexcept>

#include <opencv2/imgproc.hpp>

#include "adb_bridge/serial_resolution.h"
#include "platform/plain_text.h"

namespace ravelin {

// Fallback for a client with no conversion of its own. A picture that is empty or of another type
// is handed back unchanged, since cvtColor would throw on it; AdbBridge::screenshot then refuses
// it with its own message.
cv::Mat AdbDevice::screencap_bgr() {
  const cv::Mat rgb = screencap_rgb();
  if (rgb.empty() || rgb.type() != CV_8UC3) return rgb;
  cv::Mat bgr;
  cv::cvtColor(rgb, bgr, cv::COLOR_RGB2BGR);
  return bgr;
}
namespace {

constexpr int RETRY_ATTEMPTS = 3;
constexpr Seconds RETRY_PAUSE{1.0};
constexpr double RECONNECT_TIMEOUT_S = 3.0;
constexpr int TAP_JITTER_PX = 5;

// Truncation toward zero; a coordinate that no int can hold is the caller's mistake, not a
// device failure, so it is refused before anything reaches the device.
int to_screen_pixel(double value) {
  // The limits lie one beyond those of int because the cast drops the fraction: 2147483647.5 still
  // becomes 2147483647, while 2147483648.0 fits no int and the cast would be undefined.
  if (!std::isfinite(value) || value <= static_cast<double>(std::numeric_limits<int>::min()) - 1 ||
      value >= static_cast<double>(std::numeric_limits<int>::max()) + 1)
    throw std::invalid_argument("tap coordinate out of range: " + std::to_string(value));
  return static_cast<int>(value);
}

}  // namespace

AdbBridge::Init AdbBridge::connect_device(std::unique_ptr<AdbClient> client,
                                          const std::string& serial, BridgeDeps deps) {
  if (!client) throw std::invalid_argument("AdbBridge needs an ADB client");
  Init init;
  init.clock = deps.clock ? std::move(deps.clock) : system_clock();
  init.random = deps.random ? std::move(deps.random) : system_random();
  init.serial = resolve_serial(*client, serial);
  init.device = client->device(init.serial);
  // Taking a handle does not test the device, so this is the read that does; if it throws, no
  // bridge is constructed.
  init.size = init.device->display_size();
  // Moved last, because the calls above still go through the client.
  init.client = std::move(client);
  return init;
}

AdbBridge::AdbBridge(std::unique_ptr<AdbClient> client, const std::string& serial, BridgeDeps deps)
    : AdbBridge(connect_device(std::move(client), serial, std::move(deps))) {}

AdbBridge::AdbBridge(Init init)
    : width(init.size.width),
      height(init.size.height),
      client_(std::move(init.client)),
      clock_(std::move(init.clock)),
      random_(std::move(init.random)),
      serial_(std::move(init.serial)),
      device_(std::move(init.device)) {}

// _reconnect calls this with lock_ already held, which works because the mutex is recursive.
std::string AdbBridge::_resolve_serial(const std::string& preferred) {
  std::lock_guard lock(lock_);
  return resolve_serial(*client_, preferred);
}

// Returns the first success of up to RETRY_ATTEMPTS calls, or rethrows the last error. The
// operation must read device_ anew on each call, as the lambdas here do through `this`, because
// _reconnect may have replaced the handle in between.
template <typename F>
auto AdbBridge::_with_retry(F&& op) -> decltype(op()) {
  std::exception_ptr last_error;
  for (int attempt = 1; attempt <= RETRY_ATTEMPTS; ++attempt) {
    try {
      std::lock_guard lock(lock_);
      return op();
    } catch (...) {
      last_error = std::current_exception();
    }
    // Unlocked, so another thread's operation can run while this one waits.
    clock_->sleep_for(RETRY_PAUSE);
    _reconnect();
  }
  std::rethrow_exception(last_error);
}

bool AdbBridge::_reconnect() {
  std::lock_guard lock(lock_);
  try {
    client_->connect(serial_, RECONNECT_TIMEOUT_S);
  } catch (...) {
    // The answer does not matter: the handle and the size read below tell.
  }
  try {
    device_ = client_->device(serial_);
    device_->display_size();
    return true;
  } catch (...) {
  }
  // The known serial did not answer, so the device is searched for again. Both members change only
  // after both calls have succeeded, so a throw leaves serial_ and device_ as a matching pair.
  try {
    std::string found = _resolve_serial(serial_);
    auto handle = client_->device(found);
    serial_ = std::move(found);
    device_ = std::move(handle);
    return true;
  } catch (...) {
    return false;
  }
}

cv::Mat AdbBridge::screenshot() {
  return _with_retry([this] {
    cv::Mat bgr = device_->screencap_bgr();
    // Checked inside the retried operation, so an unusable picture counts as a failure and is
    // captured again.
    if (bgr.empty() || bgr.type() != CV_8UC3)
      throw std::runtime_error("screen capture is not an 8-bit colour picture");
    return bgr;
  });
}

void AdbBridge::tap(double x, double y) {
  // Drawn once, so every attempt taps the same point.
  const auto dx = random_->uniform_int(-TAP_JITTER_PX, TAP_JITTER_PX);
  const auto dy = random_->uniform_int(-TAP_JITTER_PX, TAP_JITTER_PX);
  // Converted outside _with_retry, so a bad coordinate throws at once, with no pause or reconnect.
  // For x = 100.7 and dx = -3 the sum 97.7 becomes pixel 97.
  const int px = to_screen_pixel(x + static_cast<double>(dx));
  const int py = to_screen_pixel(y + static_cast<double>(dy));
  _with_retry([&] { device_->tap(px, py); });
}

void AdbBridge::swipe(double x1, double y1, double x2, double y2, int duration_ms) {
  std::lock_guard lock(lock_);
  // Dividing by 1000.0 keeps the fraction: 200 ms becomes 0.2 s, where an integer division would
  // give 0.
  device_->swipe(x1, y1, x2, y2, duration_ms / 1000.0);
}

std::string AdbBridge::shell(const std::string& cmd) {
  return _with_retry([&] { return device_->shell(cmd); });
}

bool AdbBridge::is_app_running(const std::string& package) {
  try {
    // pidof prints the process ids, or nothing when no such process runs. A device that stays
    // unreachable also ends as false, so false alone does not prove that the app has stopped.
    return !trim(shell("pidof " + package)).empty();
  } catch (...) {
    return false;
  }
}

void AdbBridge::start_app(const std::string& package) {
  try {
    shell("monkey -p " + package + " -c android.intent.category.LAUNCHER 1");
  } catch (...) {
    // Whether the app came up is asked later through is_app_running.
  }
}

void AdbBridge::stop_app(const std::string& package) {
  try {
    shell("am force-stop " + package);
  } catch (...) {
    // The next game check sees whether the process is still there.
  }
}

bool AdbBridge::is_device_alive() {
  std::lock_guard lock(lock_);
  try {
    device_->display_size();
    return true;
  } catch (...) {
    return false;
  }
}

std::string AdbBridge::current_serial() {
  std::lock_guard lock(lock_);
  return serial_;
}

}  // namespace ravelin
