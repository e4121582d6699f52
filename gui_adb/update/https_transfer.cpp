/*
 * Wraps one libcurl easy handle for a GET over https. The constructor sets the options and
 * registers static callbacks with `this`; perform() then runs the transfer, during which on_body
 * feeds the sink and on_progress calls the tick and watches for silence. Both callbacks store an
 * exception and abort, and perform() rethrows it once libcurl has returned. Callbacks also refresh
 * the time of last activity, from which the idle limit is measured, and failure_text turns the
 * remaining failures into messages.
 */
#include "gui_adb/update/https_transfer.h"

#include <algorithm>
#include <mutex>
#include <sstream>

namespace ravelin::update::detail {
namespace {

// A redirect loop ends here instead of running forever.
constexpr long MAX_REDIRECTS = 30;

// Runs libcurl's process-wide setup once, even with several threads. When the setup throws,
// call_once leaves the flag unset, so the next transfer tries again.
void global_init_once() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
      throw HttpsError("the HTTPS client cannot be initialised");
  });
}

std::string seconds_text(Seconds s) {
  std::ostringstream out;
  out << s.count();
  return out.str();
}

// curl_easy_setopt is variadic and converts nothing, so the value's type must be exactly what the
// option expects. That is why callers pass 1L and cast null and `this`.
template <typename Value>
void set_option(CURL* curl, CURLoption option, Value value) {
  const CURLcode code = curl_easy_setopt(curl, option, value);
  if (code != CURLE_OK) throw HttpsError(std::string("HTTPS client: ") + curl_easy_strerror(code));
}

}  // namespace

HttpsTransfer::HttpsTransfer(const std::string& url, const HttpsOptions& options)
    : curl_(nullptr), url_(url), timeout_(options.timeout), deadline_(options.deadline) {
  global_init_once();
  curl_ = curl_easy_init();
  if (!curl_) throw HttpsError("the HTTPS client cannot be initialised");
  try {
    set_option(curl_, CURLOPT_URL, url_.c_str());
    // libcurl keeps this pointer and writes to it during the transfer, so the buffer has to be a
    // member.
    set_option(curl_, CURLOPT_ERRORBUFFER, error_buffer_);
    // Keeps libcurl from using signals for its timeouts, which is unsuitable in a program with
    // several threads.
    set_option(curl_, CURLOPT_NOSIGNAL, 1L);
    set_option(curl_, CURLOPT_PROTOCOLS_STR, "https");
    set_option(curl_, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    set_option(curl_, CURLOPT_FOLLOWLOCATION, 1L);
    set_option(curl_, CURLOPT_MAXREDIRS, MAX_REDIRECTS);
    set_option(curl_, CURLOPT_SSL_VERIFYPEER, 1L);
    // The value 2 makes libcurl require that the certificate matches the host name.
    set_option(curl_, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!options.ca_bundle.empty()) {
      set_option(curl_, CURLOPT_CAINFO, options.ca_bundle.c_str());
      // Clears the default certificate directory, so that it is not consulted beside the given
      // bundle.
      set_option(curl_, CURLOPT_CAPATH, static_cast<const char*>(nullptr));
    } else {
#ifdef _WIN32
      // Schannel with the Windows store. Revocation is still checked, but a revocation server
      // that cannot be reached (captive portals, strict firewalls) does not fail the check.
      set_option(curl_, CURLOPT_SSL_OPTIONS,
                 static_cast<long>(CURLSSLOPT_NATIVE_CA | CURLSSLOPT_REVOKE_BEST_EFFORT));
#endif
    }
    const auto timeout_ms = std::chrono::duration_cast<std::chrono::milliseconds>(timeout_);
    set_option(curl_, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeout_ms.count()));
    if (deadline_) {
      const auto deadline_ms = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline_);
      // libcurl reads 0 as no limit, so a deadline of 0.0004 s, which truncates to 0 ms, is raised
      // to 1 ms.
      set_option(curl_, CURLOPT_TIMEOUT_MS, std::max(1L, static_cast<long>(deadline_ms.count())));
    }
    set_option(curl_, CURLOPT_USERAGENT, "Ravelin");
    set_option(curl_, CURLOPT_WRITEFUNCTION, &HttpsTransfer::on_body);
    set_option(curl_, CURLOPT_WRITEDATA, static_cast<void*>(this));
    set_option(curl_, CURLOPT_HEADERFUNCTION, &HttpsTransfer::on_header);
    set_option(curl_, CURLOPT_HEADERDATA, static_cast<void*>(this));
    set_option(curl_, CURLOPT_XFERINFOFUNCTION, &HttpsTransfer::on_progress);
    set_option(curl_, CURLOPT_XFERINFODATA, static_cast<void*>(this));
    // libcurl calls the progress function only when this is switched off, and both the tick and
    // the idle limit depend on it.
    set_option(curl_, CURLOPT_NOPROGRESS, 0L);
  } catch (...) {
    // The destructor does not run when a constructor throws, so the handle is released here.
    curl_easy_cleanup(curl_);
    throw;
  }
}

HttpsTransfer::~HttpsTransfer() { curl_easy_cleanup(curl_); }

void HttpsTransfer::perform(BodySink sink, Tick tick) {
  sink_ = std::move(sink);
  tick_ = std::move(tick);
  started_ = std::chrono::steady_clock::now();
  // Starts the idle clock now, so that time spent waiting for the first byte counts.
  note_activity();
  const CURLcode code = curl_easy_perform(curl_);
  // Comes before the check of `code`, because an abort by a callback also makes libcurl report an
  // error, which would hide the real cause.
  if (sink_error_) std::rethrow_exception(sink_error_);
  if (code != CURLE_OK) throw HttpsError(failure_text(code));
}

long HttpsTransfer::status() const {
  long status = 0;
  curl_easy_getinfo(curl_, CURLINFO_RESPONSE_CODE, &status);
  return status;
}

// The address after redirects, or the one first asked for when libcurl has none to give.
std::string HttpsTransfer::effective_url() const {
  char* url = nullptr;
  if (curl_easy_getinfo(curl_, CURLINFO_EFFECTIVE_URL, &url) != CURLE_OK || !url) return url_;
  return url;
}

std::size_t HttpsTransfer::on_body(char* data, std::size_t size, std::size_t count, void* self) {
  auto* transfer = static_cast<HttpsTransfer*>(self);
  transfer->note_activity();
  try {
    transfer->sink_(std::string_view(data, size * count));
  } catch (...) {
    // Exceptions may not cross libcurl's C frames: kept for perform() to rethrow.
    transfer->sink_error_ = std::current_exception();
    return CURL_WRITEFUNC_ERROR;
  }
  return size * count;
}

// Receives one header line per call. Each answer in a redirect chain has its own status line, so
// the reason kept at the end belongs to the last one. A status line without a reason, as in
// HTTP/2, leaves it empty.
std::size_t HttpsTransfer::on_header(char* data, std::size_t size, std::size_t count, void* self) {
  auto* transfer = static_cast<HttpsTransfer*>(self);
  transfer->note_activity();
  std::string_view line(data, size * count);
  if (line.starts_with("HTTP/")) {
    // "HTTP/1.1 404 Not Found": the reason follows the second blank.
    const std::size_t first = line.find(' ');
    const std::size_t second = first == std::string_view::npos ? first : line.find(' ', first + 1);
    std::string_view reason = second == std::string_view::npos ? "" : line.substr(second + 1);
    while (!reason.empty() && (reason.back() == '\r' || reason.back() == '\n'))
      reason.remove_suffix(1);
    transfer->reason_ = std::string(reason);
  }
  return size * count;
}

// The tick runs first, so the caller can cancel even while no data arrives. A changed byte count
// restarts the idle clock; otherwise the transfer is aborted once the silence exceeds the timeout.
// With a timeout of 6 s, a slow body may take minutes as long as no gap is longer than that.
int HttpsTransfer::on_progress(void* self, curl_off_t, curl_off_t dl_now, curl_off_t,
                               curl_off_t ul_now) {
  auto* transfer = static_cast<HttpsTransfer*>(self);
  if (transfer->tick_) {
    try {
      transfer->tick_();
    } catch (...) {
      transfer->sink_error_ = std::current_exception();
      return 1;  // aborts the transfer
    }
  }
  const curl_off_t bytes = dl_now + ul_now;
  if (bytes != transfer->last_bytes_) {
    transfer->last_bytes_ = bytes;
    transfer->note_activity();
    return 0;
  }
  const Seconds idle = std::chrono::steady_clock::now() - transfer->last_activity_;
  if (idle > transfer->timeout_) {
    transfer->idle_too_long_ = true;
    return 1;  // aborts the transfer
  }
  return 0;
}

void HttpsTransfer::note_activity() { last_activity_ = std::chrono::steady_clock::now(); }

// Picks the most specific cause first: the idle limit, then the overall deadline, then libcurl's
// own text.
std::string HttpsTransfer::failure_text(CURLcode code) const {
  if (idle_too_long_)
    return "timed out: no data for " + seconds_text(timeout_) + " s from " + effective_url();
  // libcurl times with its own clock (CLOCK_MONOTONIC_RAW, whole milliseconds), so its deadline
  // can end a hair before ours reads it as passed.
  constexpr Seconds CLOCK_SLACK{0.1};
  // libcurl gives the same code when connecting takes too long, so the elapsed time tells the two
  // apart. With a deadline of 20 s, 19.95 s plus the slack counts as passed, while 6 s does not.
  if (code == CURLE_OPERATION_TIMEDOUT && deadline_ &&
      std::chrono::steady_clock::now() - started_ + CLOCK_SLACK >= *deadline_)
    return "timed out: not done within " + seconds_text(*deadline_) + " s from " + effective_url();
  // The buffer holds the more detailed message when libcurl has written one; the general text for
  // the code is the fallback.
  std::string text = error_buffer_[0] != '\0' ? error_buffer_ : curl_easy_strerror(code);
  if (code == CURLE_UNSUPPORTED_PROTOCOL) text += " (only https is allowed): " + effective_url();
  return text;
}

// Gives "HTTP 404 Not Found for url: " and the address, or "HTTP 404 for url: " when the reason is
// empty.
std::string status_error_text(const HttpsTransfer& transfer) {
  // Appends, not a chain of operator+: GCC 12 at -O3 warns falsely (-Wrestrict) on the chain.
  std::string text = "HTTP ";
  text += std::to_string(transfer.status());
  if (!transfer.status_reason().empty()) {
    text += ' ';
    text += transfer.status_reason();
  }
  text += " for url: ";
  text += transfer.effective_url();
  return text;
}

}  // namespace ravelin::update::detail
