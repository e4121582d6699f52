#pragma once
// One libcurl transfer with the update check's safety settings, shared by the GET of the
// version record and the download.
#include <curl/curl.h>

#include <chrono>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "gui_adb/update/https_client.h"

namespace ravelin::update::detail {

class HttpsTransfer {
 public:
  // Receives each piece of the final answer's body. May throw: the transfer then stops and
  // perform() rethrows.
  using BodySink = std::function<void(std::string_view)>;
  // Called between pieces of data, about once a second while none arrive. May throw like the
  // sink.
  using Tick = std::function<void()>;

  HttpsTransfer(const std::string& url, const HttpsOptions& options);
  ~HttpsTransfer();
  HttpsTransfer(const HttpsTransfer&) = delete;
  HttpsTransfer& operator=(const HttpsTransfer&) = delete;

  // Throws HttpsError for a failed transfer, or what the sink or the tick threw.
  void perform(BodySink sink, Tick tick = {});

  // Of the last answer received (the final one after redirects).
  long status() const;
  std::string status_reason() const { return reason_; }
  std::string effective_url() const;

 private:
  static std::size_t on_body(char* data, std::size_t size, std::size_t count, void* self);
  static std::size_t on_header(char* data, std::size_t size, std::size_t count, void* self);
  static int on_progress(void* self, curl_off_t dl_total, curl_off_t dl_now, curl_off_t ul_total,
                         curl_off_t ul_now);
  void note_activity();
  std::string failure_text(CURLcode code) const;

  CURL* curl_;
  std::string url_;
  Seconds timeout_;
  std::optional<Seconds> deadline_;
  BodySink sink_;
  Tick tick_;
  std::exception_ptr sink_error_;
  std::string reason_;
  char error_buffer_[CURL_ERROR_SIZE] = {};
  std::chrono::steady_clock::time_point started_;
  std::chrono::steady_clock::time_point last_activity_;
  curl_off_t last_bytes_ = -1;
  bool idle_too_long_ = false;
};

// "HTTP 404 Not Found for url: https://…"
std::string status_error_text(const HttpsTransfer& transfer);

}  // namespace ravelin::update::detail
