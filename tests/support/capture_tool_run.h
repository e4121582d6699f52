#pragma once
// adb_capture_tool run to its end against a program folder and an adb server.
#include <chrono>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/child_process.h"

namespace ravelin::testing {

inline ProcessResult run_capture_tool(const std::filesystem::path& tool,
                                      std::vector<std::string> args,
                                      const std::filesystem::path& program,
                                      const std::string& server) {
  args.insert(args.begin(), tool.string());
  for (const std::string& option :
       {std::string("--folder"), program.string(), std::string("--server"), server})
    args.push_back(option);
  return run_process(args, RunOptions().within(std::chrono::minutes(2)));
}

}  // namespace ravelin::testing
