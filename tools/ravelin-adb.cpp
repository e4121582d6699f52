// The emulator link by hand: find the device, capture, tap, swipe, run shell commands, list.
//
//   ravelin-adb [--server HOST:PORT] connect SERIAL
//   ravelin-adb [--server HOST:PORT] screencap SERIAL FILE.png
//   ravelin-adb [--server HOST:PORT] tap SERIAL X Y
//   ravelin-adb [--server HOST:PORT] swipe SERIAL X1 Y1 X2 Y2 MS
//   ravelin-adb [--server HOST:PORT] shell SERIAL CMD...
//   ravelin-adb [--server HOST:PORT] devices
//   ravelin-adb [--server HOST:PORT] probe SERIAL
//
// Only "connect" goes through AdbBridge (discovery, fallback). The other commands address the
// serial as given and send exactly what they are told: no jitter, no retry, no other device.
// "probe" shows the touchscreen found and the tap path the client takes; when the node is
// writable its health check taps once just outside the display.
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "adb_bridge/adb_bridge.h"
#include "adb_bridge/host_client.h"
#include "adb_bridge/touch_probe.h"

namespace {

constexpr const char* USAGE =
    "usage: ravelin-adb [--server HOST:PORT] connect SERIAL | screencap SERIAL FILE.png | "
    "tap SERIAL X Y | swipe SERIAL X1 Y1 X2 Y2 MS | shell SERIAL CMD... | devices | "
    "probe SERIAL";

class UsageError : public std::runtime_error {
 public:
  UsageError() : std::runtime_error(USAGE) {}
};

struct Server {
  std::string host = "127.0.0.1";
  int port = 5037;
};

int parse_int(const std::string& text) {
  int value = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || ptr != end || text.empty()) throw UsageError();
  return value;
}

double parse_coordinate(const std::string& text) {
  double value = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || ptr != end || text.empty() || !std::isfinite(value)) throw UsageError();
  return value;
}

Server parse_server(const std::string& text) {
  const auto colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0) throw UsageError();
  Server server{text.substr(0, colon), parse_int(text.substr(colon + 1))};
  if (server.port < 1 || server.port > 65535) throw UsageError();
  return server;
}

void expect_count(const std::vector<std::string>& args, std::size_t count) {
  if (args.size() != count) throw UsageError();
}

// Encoded in memory first, so that a failed capture or encoding leaves no file behind.
void write_png(const cv::Mat& frame_bgr, const std::filesystem::path& file) {
  std::vector<unsigned char> png;
  if (!cv::imencode(".png", frame_bgr, png)) throw std::runtime_error("cannot encode the PNG");
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error("cannot write " + file.string());
  out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  out.close();
  if (!out) {
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
    throw std::runtime_error("cannot write " + file.string());
  }
}

int run(const Server& server, const std::vector<std::string>& args) {
  if (args.empty()) throw UsageError();
  const std::string& command = args[0];

  if (command == "connect") {
    expect_count(args, 2);
    ravelin::AdbBridge bridge(args[1], server.host, server.port);
    std::cout << bridge.current_serial() << ' ' << bridge.width << 'x' << bridge.height << '\n';
    return 0;
  }

  if (command == "probe") {
    expect_count(args, 2);
    const ravelin::TapPathReport report =
        ravelin::probe_tap_path(server.host, server.port, args[1]);
    std::cout << ravelin::touch::describe_probe(report.probe) << '\n' << report.path << '\n';
    return 0;
  }

  auto client = ravelin::make_host_client(server.host, server.port);
  if (command == "devices") {
    expect_count(args, 1);
    for (const auto& d : client->list_devices()) std::cout << d.serial << '\t' << d.state << '\n';
    return 0;
  }
  if (args.size() < 2) throw UsageError();
  if (command == "screencap") {
    expect_count(args, 3);
    const cv::Mat rgb = client->device(args[1])->screencap_rgb();
    if (rgb.empty() || rgb.type() != CV_8UC3)
      throw std::runtime_error("the capture is not an 8-bit colour picture");
    cv::Mat bgr;
    cv::cvtColor(rgb, bgr, cv::COLOR_RGB2BGR);
    write_png(bgr, std::filesystem::path(args[2]));
    return 0;
  }
  if (command == "tap") {
    expect_count(args, 4);
    const int x = parse_int(args[2]);
    const int y = parse_int(args[3]);
    client->device(args[1])->tap(x, y);
    return 0;
  }
  if (command == "swipe") {
    expect_count(args, 7);
    double points[4];
    for (int i = 0; i < 4; ++i) points[i] = parse_coordinate(args[static_cast<std::size_t>(2 + i)]);
    const int duration_ms = parse_int(args[6]);
    if (duration_ms < 0) throw UsageError();
    client->device(args[1])->swipe(points[0], points[1], points[2], points[3],
                                   duration_ms / 1000.0);
    return 0;
  }
  if (command == "shell") {
    if (args.size() < 3) throw UsageError();
    std::string line = args[2];
    for (std::size_t i = 3; i < args.size(); ++i) line += " " + args[i];
    std::cout << client->device(args[1])->shell(line) << std::flush;
    return 0;
  }
  throw UsageError();
}

// Error texts may carry line breaks from a server; the message stays one line.
std::string one_line(std::string text) {
  for (char& c : text)
    if (c == '\n' || c == '\r') c = ' ';
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  try {
    Server server;
    if (!args.empty() && args[0] == "--server") {
      if (args.size() < 2) throw UsageError();
      server = parse_server(args[1]);
      args.erase(args.begin(), args.begin() + 2);
    }
    return run(server, args);
  } catch (const std::exception& e) {
    std::cerr << "ravelin-adb: " << one_line(e.what()) << '\n';
  } catch (...) {
    std::cerr << "ravelin-adb: unknown error\n";
  }
  return 1;
}
