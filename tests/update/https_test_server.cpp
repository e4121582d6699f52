/*
 * Runs the Python HTTPS server script as a child process and learns its port through a file. The
 * constructor starts the child, waits until the port file appears and keeps the number that url()
 * puts into its address. The request log is shared with the child by its path, so requests() reads
 * the file afresh at each call. closed_port() stands apart from the class and gives a port that
 * refuses connections.
 */
#include "tests/update/https_test_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "tests/update/temp_folder.h"

namespace ravelin::update::testing {

namespace fs = std::filesystem;

HttpsTestServer::HttpsTestServer(const fs::path& root, const ServerCertificate& certificate,
                                 const fs::path& work_folder)
    : request_log_(work_folder / "requests.log") {
  fs::create_directories(root);
  fs::create_directories(work_folder);
  const fs::path port_file = work_folder / "port";
  // Empties a log left by an earlier server in the same work folder, so requests() starts from
  // nothing.
  write_file(request_log_, "");
  process_ = std::make_unique<ravelin::testing::ChildProcess>(
      std::vector<std::string>{RAVELIN_PYTHON3, RAVELIN_TEST_SERVER_SCRIPT, "--root", root.string(),
                               "--cert", certificate.cert.string(), "--key",
                               certificate.key.string(), "--port-file", port_file.string(),
                               "--request-log", request_log_.string()},
      work_folder / "server.log", ravelin::testing::ChildOptions().appending().ending_gently());
  // A loaded machine may take a while to start python.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!fs::exists(port_file)) {
    // A child that has exited ends the wait at once, one that hangs ends it after 30 seconds;
    // either way the error carries the text of server.log.
    if (!process_->running() || std::chrono::steady_clock::now() > deadline)
      throw std::runtime_error("the test HTTPS server did not start: " +
                               read_file(work_folder / "server.log"));
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  port_ = std::stoi(read_file(port_file));
}

std::string HttpsTestServer::url() const { return "https://127.0.0.1:" + std::to_string(port_); }

std::vector<std::string> HttpsTestServer::requests() const {
  std::vector<std::string> lines;
  std::ifstream in(request_log_);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

int closed_port() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) throw std::runtime_error("socket failed");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system pick a free port; getsockname then reads back which one it was.
  address.sin_port = 0;
  socklen_t size = sizeof address;
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    close(fd);
    throw std::runtime_error("bind failed");
  }
  close(fd);  // bound but never listening, and now closed: connections are refused
  return ntohs(address.sin_port);
}

}  // namespace ravelin::update::testing
