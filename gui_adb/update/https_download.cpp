/*
 * Streams a response body to disk by connecting an HttpsTransfer to a ChunkedFileWriter. Each
 * piece passes the status check, then the size limit, then the writer, and then progress is
 * reported.
 */
#include "gui_adb/update/chunked_file_writer.h"
#include "gui_adb/update/https_client.h"
#include "gui_adb/update/https_transfer.h"

namespace ravelin::update {
namespace {

bool is_error_status(long status) { return status >= 400 && status <= 599; }

}  // namespace

void https_download(const std::string& url, const std::filesystem::path& file,
                    const HttpsOptions& options, const DownloadWatch& watch) {
  detail::HttpsTransfer transfer(url, options);
  ChunkedFileWriter writer(file);
  std::uint64_t received = 0;
  auto report = [&] {
    if (watch.progress && !watch.progress(received)) throw DownloadCancelled();
  };
  // Only the final answer's body reaches the sink, so its first piece comes after its status.
  bool status_checked = false;
  auto sink = [&](std::string_view piece) {
    if (!status_checked) {
      if (is_error_status(transfer.status())) throw HttpsError(detail::status_error_text(transfer));
      status_checked = true;
    }
    // Subtracting cannot wrap, since `received` stays within the limit, whereas adding could
    // overflow: with a limit of 100 and 90 received, a piece of 11 throws.
    if (piece.size() > watch.max_bytes - received)
      throw BodyTooLarge("the body of " + url + " is larger than " +
                         std::to_string(watch.max_bytes) + " bytes");
    writer.write(piece);
    received += piece.size();
    report();
  };
  transfer.perform(sink, report);
  // An error answer without a body never reaches the sink, so it is caught here, before finish()
  // would create the file.
  if (is_error_status(transfer.status())) throw HttpsError(detail::status_error_text(transfer));
  writer.finish();
}

}  // namespace ravelin::update
