/*
 * Collects the body of one HttpsTransfer in memory and returns it with the status, leaving error
 * statuses for the caller to judge.
 */
#include "gui_adb/update/https_client.h"
#include "gui_adb/update/https_transfer.h"

namespace ravelin::update {

HttpsResponse https_get(const std::string& url, const HttpsOptions& options,
                        std::size_t max_body_bytes) {
  detail::HttpsTransfer transfer(url, options);
  HttpsResponse response;
  transfer.perform([&](std::string_view piece) {
    // Checked before appending, so the stored body stays within the limit.
    if (response.body.size() + piece.size() > max_body_bytes)
      throw BodyTooLarge("the answer of " + url + " is larger than " +
                         std::to_string(max_body_bytes) + " bytes");
    response.body.append(piece);
  });
  response.status = transfer.status();
  return response;
}

}  // namespace ravelin::update
