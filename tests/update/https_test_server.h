#pragma once
// The local HTTPS server of the tests (https_server.py), on 127.0.0.1 and a free port.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/update/test_pki.h"

namespace ravelin::update::testing {

class HttpsTestServer {
 public:
  // Serves the files of `root` with `certificate`; `work_folder` holds its port file and logs.
  HttpsTestServer(const std::filesystem::path& root, const ServerCertificate& certificate,
                  const std::filesystem::path& work_folder);

  int port() const { return port_; }
  // "https://127.0.0.1:{port}"
  std::string url() const;
  // The paths requested so far, in order.
  std::vector<std::string> requests() const;

 private:
  std::filesystem::path request_log_;
  std::unique_ptr<ravelin::testing::ChildProcess> process_;
  int port_ = 0;
};

// A port on 127.0.0.1 where nothing listens (it was free a moment ago).
int closed_port();

}  // namespace ravelin::update::testing
