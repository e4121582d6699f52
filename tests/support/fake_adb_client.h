#pragma once
// In-memory ADB client for tests: devices, frames and shell answers set by the test, failures on
// demand, every call recorded in order. The client only holds a shared FakeAdbState, so a test
// keeps driving the device after handing the client to an AdbBridge.
//
//   auto state = std::make_shared<FakeAdbState>();
//   state->add_device("127.0.0.1:5555", {1600, 900});
//   AdbBridge bridge(std::make_unique<FakeAdbClient>(state), "127.0.0.1:5555", deps);
//   state->fail_next(AdbOp::tap, 2);
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "adb_bridge/adb_client.h"

namespace ravelin::testing {

enum class AdbOp { connect, list_devices, device, display_size, screencap, tap, swipe, shell };

inline const char* adb_op_name(AdbOp op) {
  switch (op) {
    case AdbOp::connect:
      return "connect";
    case AdbOp::list_devices:
      return "list_devices";
    case AdbOp::device:
      return "device";
    case AdbOp::display_size:
      return "display_size";
    case AdbOp::screencap:
      return "screencap";
    case AdbOp::tap:
      return "tap";
    case AdbOp::swipe:
      return "swipe";
    case AdbOp::shell:
      return "shell";
  }
  return "?";
}

// One recorded call; only the fields of its kind are filled.
struct AdbCall {
  AdbOp op = AdbOp::list_devices;
  std::string serial;    // device operations and device(): the handle's serial
  std::string address;   // connect
  double timeout_s = 0;  // connect
  int x = 0, y = 0;      // tap
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0, duration_s = 0;  // swipe
  std::string command;                                    // shell
};

// The error a failing fake call throws.
class FakeAdbError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct FakeDevice {
  DisplaySize size{1600, 900};
  cv::Mat frame_rgb;  // empty: a black frame of `size`
  std::map<std::string, std::string> shell_outputs;
  std::string default_shell_output;
};

class FakeAdbState {
 public:
  using Hook = std::function<void(const AdbCall&)>;

  // --- the server's device list -------------------------------------------------------------
  void set_listed(std::vector<DeviceEntry> entries) {
    std::lock_guard lock(mutex_);
    listed_ = std::move(entries);
  }
  std::vector<DeviceEntry> listed() const {
    std::lock_guard lock(mutex_);
    return listed_;
  }
  // A connect to `address` adds it to the list (with `state`) unless it is listed already.
  void connect_makes_appear(const std::string& address, const std::string& state = "device") {
    std::lock_guard lock(mutex_);
    appear_on_connect_[address] = state;
  }
  void clear_connect_appear() {
    std::lock_guard lock(mutex_);
    appear_on_connect_.clear();
  }

  // --- devices behind the handles -----------------------------------------------------------
  // Adds (or replaces) the device that answers for `serial`; `listed` also puts it in the list.
  void add_device(const std::string& serial, DisplaySize size = {1600, 900}, bool listed = true) {
    std::lock_guard lock(mutex_);
    devices_[serial].size = size;
    if (listed && !is_listed_locked(serial)) listed_.push_back({serial, "device"});
  }
  // The device stops answering (its operations throw) and leaves the list.
  void remove_device(const std::string& serial) {
    std::lock_guard lock(mutex_);
    devices_.erase(serial);
    std::erase_if(listed_, [&](const DeviceEntry& e) { return e.serial == serial; });
  }
  void set_display_size(const std::string& serial, DisplaySize size) {
    std::lock_guard lock(mutex_);
    devices_[serial].size = size;
  }
  // The frame screencap_rgb returns (copied; RGB channel order).
  void set_frame(const std::string& serial, const cv::Mat& frame_rgb) {
    std::lock_guard lock(mutex_);
    devices_[serial].frame_rgb = frame_rgb.clone();
  }
  void set_shell_output(const std::string& serial, const std::string& command,
                        const std::string& output) {
    std::lock_guard lock(mutex_);
    devices_[serial].shell_outputs[command] = output;
  }
  // The output of any command without an answer of its own (default: empty).
  void set_default_shell_output(const std::string& serial, const std::string& output) {
    std::lock_guard lock(mutex_);
    devices_[serial].default_shell_output = output;
  }

  // --- failures -----------------------------------------------------------------------------
  // The next `count` calls of `op` throw FakeAdbError(message); adds to any count still pending.
  void fail_next(AdbOp op, int count, const std::string& message = "") {
    std::lock_guard lock(mutex_);
    auto& f = failures_[op];
    f.remaining += count;
    f.message = message.empty() ? default_message(op) : message;
  }
  // Every call of `op` throws until switched off.
  void fail_always(AdbOp op, bool on = true, const std::string& message = "") {
    std::lock_guard lock(mutex_);
    auto& f = failures_[op];
    f.always = on;
    if (!on) f.remaining = 0;
    f.message = message.empty() ? default_message(op) : message;
  }
  // Only connects to these addresses fail (the others follow the usual rules).
  void fail_connect_to(const std::string& address, bool on = true) {
    std::lock_guard lock(mutex_);
    if (on) {
      failing_connects_.insert(address);
    } else {
      failing_connects_.erase(address);
    }
  }
  void clear_failures() {
    std::lock_guard lock(mutex_);
    failures_.clear();
    failing_connects_.clear();
  }

  // --- hook and record ----------------------------------------------------------------------
  // Runs at the start of every call, after it is recorded, outside the state's lock: it may
  // change the state (a scripted device), advance a FakeClock (a device that answers late) or
  // throw to make this call fail.
  void set_hook(Hook hook) {
    std::lock_guard lock(mutex_);
    hook_ = std::move(hook);
  }
  std::vector<AdbCall> calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
  }
  std::vector<AdbCall> calls_of(AdbOp op) const {
    std::lock_guard lock(mutex_);
    std::vector<AdbCall> out;
    for (const auto& c : calls_)
      if (c.op == op) out.push_back(c);
    return out;
  }
  std::size_t count(AdbOp op) const { return calls_of(op).size(); }
  std::vector<std::string> connect_addresses() const {
    std::vector<std::string> out;
    for (const auto& c : calls_of(AdbOp::connect)) out.push_back(c.address);
    return out;
  }
  std::vector<cv::Point> tap_points() const {
    std::vector<cv::Point> out;
    for (const auto& c : calls_of(AdbOp::tap)) out.emplace_back(c.x, c.y);
    return out;
  }
  std::vector<std::string> shell_commands() const {
    std::vector<std::string> out;
    for (const auto& c : calls_of(AdbOp::shell)) out.push_back(c.command);
    return out;
  }
  void clear_calls() {
    std::lock_guard lock(mutex_);
    calls_.clear();
  }

  // --- the client's side (called by FakeAdbClient and its devices) -----------------------------
  std::string do_connect(const std::string& address, double timeout_s) {
    AdbCall call;
    call.op = AdbOp::connect;
    call.address = address;
    call.timeout_s = timeout_s;
    enter(call);
    std::lock_guard lock(mutex_);
    if (failing_connects_.count(address) != 0U)
      throw FakeAdbError("failed to connect to '" + address + "': Connection refused");
    if (is_listed_locked(address)) return "already connected to " + address;
    auto it = appear_on_connect_.find(address);
    if (it == appear_on_connect_.end()) return "failed to connect to " + address;
    listed_.push_back({address, it->second});
    return "connected to " + address;
  }
  std::vector<DeviceEntry> do_list_devices() {
    AdbCall call;
    call.op = AdbOp::list_devices;
    enter(call);
    std::lock_guard lock(mutex_);
    return listed_;
  }
  void do_device(const std::string& serial) {
    AdbCall call;
    call.op = AdbOp::device;
    call.serial = serial;
    enter(call);
  }
  DisplaySize do_display_size(const std::string& serial) {
    AdbCall call;
    call.op = AdbOp::display_size;
    call.serial = serial;
    enter(call);
    std::lock_guard lock(mutex_);
    return reachable_locked(serial).size;
  }
  cv::Mat do_screencap(const std::string& serial) {
    AdbCall call;
    call.op = AdbOp::screencap;
    call.serial = serial;
    enter(call);
    std::lock_guard lock(mutex_);
    const FakeDevice& d = reachable_locked(serial);
    if (d.frame_rgb.empty())
      return cv::Mat(d.size.height, d.size.width, CV_8UC3, cv::Scalar::all(0));
    return d.frame_rgb.clone();
  }
  void do_tap(const std::string& serial, int x, int y) {
    AdbCall call;
    call.op = AdbOp::tap;
    call.serial = serial;
    call.x = x;
    call.y = y;
    enter(call);
    std::lock_guard lock(mutex_);
    reachable_locked(serial);
  }
  void do_swipe(const std::string& serial, double x1, double y1, double x2, double y2,
                double duration_s) {
    AdbCall call;
    call.op = AdbOp::swipe;
    call.serial = serial;
    call.x1 = x1;
    call.y1 = y1;
    call.x2 = x2;
    call.y2 = y2;
    call.duration_s = duration_s;
    enter(call);
    std::lock_guard lock(mutex_);
    reachable_locked(serial);
  }
  std::string do_shell(const std::string& serial, const std::string& command) {
    AdbCall call;
    call.op = AdbOp::shell;
    call.serial = serial;
    call.command = command;
    enter(call);
    std::lock_guard lock(mutex_);
    const FakeDevice& d = reachable_locked(serial);
    auto it = d.shell_outputs.find(command);
    return it != d.shell_outputs.end() ? it->second : d.default_shell_output;
  }

 private:
  struct Failure {
    int remaining = 0;
    bool always = false;
    std::string message;
  };

  static std::string default_message(AdbOp op) {
    return std::string("fake ") + adb_op_name(op) + " failure";
  }

  // Records the call, runs the hook, then applies any injected failure.
  void enter(const AdbCall& call) {
    Hook hook;
    {
      std::lock_guard lock(mutex_);
      calls_.push_back(call);
      hook = hook_;
    }
    if (hook) hook(call);
    std::lock_guard lock(mutex_);
    auto it = failures_.find(call.op);
    if (it == failures_.end()) return;
    Failure& f = it->second;
    if (f.always) throw FakeAdbError(f.message);
    if (f.remaining > 0) {
      --f.remaining;
      throw FakeAdbError(f.message);
    }
  }

  bool is_listed_locked(const std::string& serial) const {
    for (const auto& e : listed_)
      if (e.serial == serial) return true;
    return false;
  }

  const FakeDevice& reachable_locked(const std::string& serial) const {
    auto it = devices_.find(serial);
    if (it == devices_.end()) throw FakeAdbError("device '" + serial + "' not found");
    return it->second;
  }

  mutable std::mutex mutex_;
  std::vector<DeviceEntry> listed_;
  std::map<std::string, std::string> appear_on_connect_;
  std::map<std::string, FakeDevice> devices_;
  std::map<AdbOp, Failure> failures_;
  std::set<std::string> failing_connects_;
  Hook hook_;
  std::vector<AdbCall> calls_;
};

class FakeAdbDevice final : public AdbDevice {
 public:
  FakeAdbDevice(std::shared_ptr<FakeAdbState> state, std::string serial)
      : state_(std::move(state)), serial_(std::move(serial)) {}

  const std::string& serial() const override { return serial_; }
  DisplaySize display_size() override { return state_->do_display_size(serial_); }
  cv::Mat screencap_rgb() override { return state_->do_screencap(serial_); }
  void tap(int x, int y) override { state_->do_tap(serial_, x, y); }
  void swipe(double x1, double y1, double x2, double y2, double duration_s) override {
    state_->do_swipe(serial_, x1, y1, x2, y2, duration_s);
  }
  std::string shell(const std::string& command) override {
    return state_->do_shell(serial_, command);
  }

 private:
  std::shared_ptr<FakeAdbState> state_;
  std::string serial_;
};

class FakeAdbClient final : public AdbClient {
 public:
  explicit FakeAdbClient(std::shared_ptr<FakeAdbState> state) : state_(std::move(state)) {}

  std::string connect(const std::string& address, double timeout_s) override {
    return state_->do_connect(address, timeout_s);
  }
  std::vector<DeviceEntry> list_devices() override { return state_->do_list_devices(); }
  // Like a real handle, taking it does not test the device.
  std::shared_ptr<AdbDevice> device(const std::string& serial) override {
    state_->do_device(serial);
    return std::make_shared<FakeAdbDevice>(state_, serial);
  }

  const std::shared_ptr<FakeAdbState>& state() const { return state_; }

 private:
  std::shared_ptr<FakeAdbState> state_;
};

}  // namespace ravelin::testing
