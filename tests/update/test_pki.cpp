/*
 * Runs the openssl program to build a small certificate chain on disk. The constructor writes the
 * authority's key and certificate, and issue() signs with both, so those files must stay in place
 * while certificates are still wanted. Each server certificate takes two runs: one makes a key and
 * a request, the other signs it.
 */
#include "tests/update/test_pki.h"

#include <vector>

#include "tests/support/child_process.h"
#include "tests/update/temp_folder.h"

namespace ravelin::update::testing {
namespace {

// Elliptic-curve keys: made in milliseconds, unlike RSA.
std::vector<std::string> new_key_request(const std::filesystem::path& key,
                                         const std::string& subject) {
  // -nodes leaves the key unencrypted, so no run stops to ask for a passphrase.
  return {
      RAVELIN_OPENSSL, "req",     "-newkey",    "ec",    "-pkeyopt", "ec_paramgen_curve:prime256v1",
      "-nodes",        "-keyout", key.string(), "-subj", subject};
}

}  // namespace

TestPki::TestPki(const std::filesystem::path& folder)
    : folder_(folder), ca_cert_(folder / "ca.pem"), ca_key_(folder / "ca.key") {
  std::filesystem::create_directories(folder_);
  auto command = new_key_request(ca_key_, "/CN=Ravelin Test CA");
  command.insert(command.end(),
                 {"-x509", "-days", "2", "-out", ca_cert_.string(), "-addext",
                  "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign"});
  ravelin::testing::run_checked(command);
}

ServerCertificate TestPki::issue(const std::string& name,
                                 const std::string& subject_alt_name) const {
  // The name is both the file stem and the common name, so issuing the same name twice overwrites
  // the first pair.
  ServerCertificate issued{folder_ / (name + ".pem"), folder_ / (name + ".key")};
  const auto request = folder_ / (name + ".csr");
  const auto extensions = folder_ / (name + ".ext");
  auto command = new_key_request(issued.key, "/CN=" + name);
  command.insert(command.end(), {"-out", request.string()});
  ravelin::testing::run_checked(command);
  // The extensions are supplied at signing, through -extfile. Clients match the host against
  // subjectAltName, so the address under test must be in it.
  write_file(extensions, "subjectAltName=" + subject_alt_name +
                             "\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n");
  ravelin::testing::run_checked({RAVELIN_OPENSSL, "x509", "-req", "-in", request.string(), "-CA",
                                 ca_cert_.string(), "-CAkey", ca_key_.string(), "-CAcreateserial",
                                 "-days", "2", "-out", issued.cert.string(), "-extfile",
                                 extensions.string()});
  return issued;
}

}  // namespace ravelin::update::testing
