/*
 * Runs the simulated device for the length of a test and gives the test its controls. The
 * constructor makes a temporary folder, picks a control port, starts the executable and returns
 * once both ports accept connections. From then on control() opens a new connection for each
 * command, events() reads the child's events file again from the start, and reference_frame() runs
 * the same executable a second time. The folder holds the log, the events and the picture, and
 * goes away with the object.
 */
#include "tests/adb_host_client/private_server/devsim_process.h"

#include <stdlib.h>

#include <chrono>
#include <fstream>
#include <stdexcept>
#include <thread>

#include <opencv2/imgcodecs.hpp>

#include "platform/tcp_socket.h"
#include "tests/adb_host_client/private_server/private_adb_server.h"

namespace ravelin::testing {

namespace {

std::filesystem::path make_folder() {
  // mkdtemp replaces the six X characters in place, so the string must be writable and holds the
  // real path afterwards.
  std::string pattern = (std::filesystem::temp_directory_path() / "ravelin-devsim-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  return pattern;
}

}  // namespace

bool port_in_use(int port) {
  try {
    // The connection is dropped at once. A refusal and half a second without an answer both count
    // as not in use.
    platform::TcpSocket::connect("127.0.0.1", port, platform::deadline_after(0.5));
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

int free_even_port() {
  // Linux hands out odd ports to bind(0), so try the even neighbour.
  for (int tries = 0; tries < 100; ++tries) {
    int port = free_local_port();
    // 40001 becomes 40002, while 65535 steps down to 65534 because nothing lies above it.
    if (port % 2 != 0) port = port < 65535 ? port + 1 : port - 1;
    // The kernel vouched for the odd port and not for its neighbour, so the neighbour is tested by
    // a bind of its own.
    if ((port < 5555 || port > 5585) && port_bindable(port)) return port;
  }
  throw std::runtime_error("no free even port found");
}

DevsimProcess::DevsimProcess(std::string executable, DevsimSettings settings)
    : executable_(std::move(executable)), settings_(settings), folder_(make_folder()) {
  control_port_ = free_local_port();
  std::vector<std::string> argv = {
      executable_,
      "--port",
      std::to_string(settings_.adb_port),
      "--size",
      std::to_string(settings_.width) + "x" + std::to_string(settings_.height),
      "--control-port",
      std::to_string(control_port_),
      "--events",
      (folder_ / "events.jsonl").string(),
      "--seed",
      std::to_string(settings_.seed),
      "--app",
      settings_.app,
  };
  argv.insert(argv.end(), settings_.extra_args.begin(), settings_.extra_args.end());
  process_ = std::make_unique<ChildProcess>(argv, folder_ / "devsim.log",
                                            ChildOptions().appending().ending_gently());
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  while (!(port_in_use(control_port_) && port_in_use(settings_.adb_port))) {
    // Checked before the deadline, so a child that ends early is reported at once with the path of
    // its log instead of after 15 seconds.
    if (!process_->running()) {
      throw std::runtime_error("ravelin-devsim ended at start; see " +
                               (folder_ / "devsim.log").string());
    }
    if (std::chrono::steady_clock::now() > deadline) {
      throw std::runtime_error("ravelin-devsim did not open its ports within 15 s");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

DevsimProcess::~DevsimProcess() {
  // The child goes first because it writes into the folder that is removed next.
  process_.reset();
  // With an error code remove_all reports a failed removal without throwing, which a destructor
  // must not do.
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

std::string DevsimProcess::control(const std::string& line) const {
  // One deadline covers connecting, writing and reading, so the whole exchange gets 10 seconds and
  // not each part.
  auto deadline = platform::deadline_after(10);
  auto socket = platform::TcpSocket::connect("127.0.0.1", control_port_, deadline);
  socket.write_all(line + "\n", deadline);
  // Collected byte by byte up to the newline, which is not kept, or up to the peer's close.
  std::string answer;
  char c = 0;
  while (socket.read_some(&c, 1, deadline) == 1 && c != '\n') answer += c;
  return answer;
}

std::vector<nlohmann::json> DevsimProcess::events(const std::string& type) const {
  std::vector<nlohmann::json> out;
  std::ifstream in(folder_ / "events.jsonl");
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    auto event = nlohmann::json::parse(line, nullptr, /*allow_exceptions=*/false);
    if (event.is_discarded()) continue;  // a line still being written
    // An event without a type reads as an empty one, so it appears only in an unfiltered call.
    if (type.empty() || event.value("type", "") == type) out.push_back(event);
  }
  return out;
}

cv::Mat DevsimProcess::reference_frame() const {
  auto path = (folder_ / "frame.png").string();
  // Size and seed repeat those of the running device, so both draw from the same inputs.
  auto result =
      run_process({executable_, "frame", path, "--size",
                   std::to_string(settings_.width) + "x" + std::to_string(settings_.height),
                   "--seed", std::to_string(settings_.seed)},
                  RunOptions().within(std::chrono::seconds(30)));
  if (result.exit_code != 0) throw std::runtime_error("ravelin-devsim frame failed");
  return cv::imread(path, cv::IMREAD_COLOR);
}

}  // namespace ravelin::testing
