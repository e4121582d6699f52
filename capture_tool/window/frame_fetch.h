#pragma once
// One refresh's work, done away from the GUI thread: the device's frame (connecting first when
// there is no bridge yet) and how the needed templates fare on it.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "adb_bridge/adb_bridge.h"
#include "bot_engine_adb/emulator_control.h"
#include "capture_tool/needed_list.h"

namespace ravelin::capture {

// Used by one fetch at a time; dropped after a failure so that the next fetch connects again.
struct DeviceLink {
  BridgeFactory make_bridge;
  std::unique_ptr<AdbBridge> bridge;
};

struct FetchedFrame {
  cv::Mat frame;                                   // empty when the device could not be reached
  std::string serial;                              // the device that answered
  std::string sought;                              // the serial looked for
  std::string error;                               // why there is no frame
  std::optional<std::vector<ItemReport>> reports;  // when asked for and they could be made
};

// Never throws: a failure is in `error`. Without a frame the reports carry no scores.
FetchedFrame fetch_frame(DeviceLink& link, const std::filesystem::path& program_folder,
                         bool with_reports);

}  // namespace ravelin::capture
