#pragma once
// A temporary folder with a throw-away certificate authority and an HTTPS server on
// 127.0.0.1 that serves its "www" folder.
#include <gtest/gtest.h>

#include <memory>

#include "tests/update/https_test_server.h"
#include "tests/update/temp_folder.h"
#include "tests/update/test_pki.h"

namespace ravelin::update::testing {

class HttpsFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    pki = std::make_unique<TestPki>(temp / "pki");
    server = std::make_unique<HttpsTestServer>(www, pki->issue("server", "IP:127.0.0.1"),
                                               temp / "server");
  }

  // "https://127.0.0.1:{port}/{path}"
  std::string url(const std::string& path) const { return server->url() + "/" + path; }
  void serve(const std::string& path, const std::string& bytes) { write_file(www / path, bytes); }

  TempFolder temp;
  std::filesystem::path www = temp / "www";
  std::unique_ptr<TestPki> pki;
  std::unique_ptr<HttpsTestServer> server;
};

}  // namespace ravelin::update::testing
