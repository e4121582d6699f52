#pragma once
// HTTPS GETs for the update check: certificate chain and host name verified, redirects
// followed, https only (also across redirects).
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>

#include "platform/clock.h"

namespace ravelin::update {

struct HttpsOptions {
  // PEM file of the certificates to trust; empty for the system's store.
  std::string ca_bundle;
  // Bounds connecting and every single wait for data, not the whole transfer.
  Seconds timeout{6};
  // Bounds the whole transfer (connection, TLS, redirects, body); none: as long as data comes.
  std::optional<Seconds> deadline;
};

class HttpsError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The body grew beyond what the caller allows.
class BodyTooLarge : public HttpsError {
 public:
  using HttpsError::HttpsError;
};

// The caller's progress function asked to stop.
class DownloadCancelled : public std::runtime_error {
 public:
  DownloadCancelled() : std::runtime_error("the download was cancelled") {}
};

struct HttpsResponse {
  long status = 0;
  std::string body;
};

// The final answer after redirects, whatever its status. Throws HttpsError when no answer
// arrives, BodyTooLarge when its body grows beyond `max_body_bytes`.
HttpsResponse https_get(const std::string& url, const HttpsOptions& options,
                        std::size_t max_body_bytes);

struct DownloadWatch {
  // A longer body throws BodyTooLarge as soon as its first byte too many arrives.
  std::uint64_t max_bytes = std::numeric_limits<std::uint64_t>::max();
  // Called with the bytes of the body so far, as data arrives and about once a second while
  // none does; false throws DownloadCancelled.
  std::function<bool(std::uint64_t received)> progress;
};

// The body is written to `file` (created or truncated) in chunks as it arrives. A status of
// 400 to 599 throws HttpsError before the file is touched; so do transport failures, which
// may leave a partly written file, as may `watch`'s BodyTooLarge and DownloadCancelled. A
// failed write throws std::runtime_error.
void https_download(const std::string& url, const std::filesystem::path& file,
                    const HttpsOptions& options, const DownloadWatch& watch = {});

}  // namespace ravelin::update
