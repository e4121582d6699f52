/*
 * Fetches a frame over a connection kept between calls, then reports on the templates. The two
 * steps fail separately, so reports can be made without a frame.
 */
#include "capture_tool/window/frame_fetch.h"

#include <exception>

#include "capture_tool/scripted_commands.h"
#include "platform/error_message.h"

namespace ravelin::capture {

FetchedFrame fetch_frame(DeviceLink& link, const std::filesystem::path& program_folder,
                         bool with_reports) {
  FetchedFrame fetched;
  fetched.sought = configured_serial(program_folder);
  try {
    if (!link.bridge) link.bridge = link.make_bridge(fetched.sought);
    fetched.frame = link.bridge->screenshot();
    fetched.serial = link.bridge->current_serial();
  } catch (...) {
    link.bridge.reset();
    // The screenshot may have succeeded before current_serial failed; releasing it keeps an empty
    // frame the sign of failure.
    fetched.frame.release();
    fetched.error = message_of(std::current_exception(), "bilinmeyen hata");
  }
  if (with_reports) {
    try {
      fetched.reports = report_items(program_folder, needed_items(program_folder), fetched.frame);
    } catch (...) {
      // The list keeps what it showed; the next refresh tries again.
    }
  }
  return fetched;
}

}  // namespace ravelin::capture
