#pragma once
// HTTPS GETs for the update check: certificate chain and host name verified, redirects
// followed, https only (also across redirects).
#include <cstddef>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "platform/clock.h"

namespace ravelin::update {

struct HttpsOptions {
  // PEM file of the certificates to trust; empty for the system's store.
  std::string ca_bundle;
  // Bounds connecting and every single wait for data, not the whole transfer.
  Seconds timeout{6};
};

class HttpsError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct HttpsResponse {
  long status = 0;
  std::string body;
};

// The final answer after redirects, whatever its status. Throws HttpsError when no answer
// arrives, or when its body grows beyond `max_body_bytes`.
HttpsResponse https_get(const std::string& url, const HttpsOptions& options,
                        std::size_t max_body_bytes);

// The body is written to `file` (created or truncated) in chunks as it arrives. A status of
// 400 to 599 throws HttpsError before the file is touched; so do transport failures, which
// may leave a partly written file. A failed write throws std::runtime_error.
void https_download(const std::string& url, const std::filesystem::path& file,
                    const HttpsOptions& options);

}  // namespace ravelin::update
