#pragma once
// A throw-away certificate authority and server certificates, made with openssl.
#include <filesystem>
#include <string>

namespace ravelin::update::testing {

struct ServerCertificate {
  std::filesystem::path cert;
  std::filesystem::path key;
};

class TestPki {
 public:
  // Creates the authority's key and self-signed certificate in `folder`.
  explicit TestPki(const std::filesystem::path& folder);

  const std::filesystem::path& ca_bundle() const { return ca_cert_; }
  // A server certificate signed by this authority; `subject_alt_name` as openssl writes it,
  // such as "IP:127.0.0.1" or "DNS:other.invalid".
  ServerCertificate issue(const std::string& name, const std::string& subject_alt_name) const;

 private:
  std::filesystem::path folder_;
  std::filesystem::path ca_cert_;
  std::filesystem::path ca_key_;
};

}  // namespace ravelin::update::testing
