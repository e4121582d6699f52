// Every seed and every input that once broke a parser, fed through the fuzz targets' checks.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <vector>

#include "tests/fuzz/promise.h"

namespace ravelin::fuzz {
namespace {

namespace fs = std::filesystem;

struct Target {
  const char* name;
  void (*check)(Input);
};

void PrintTo(const Target& target, std::ostream* out) { *out << target.name; }

const Target TARGETS[] = {
    {"host_answer", check_host_answer},       {"raw_capture", check_raw_capture},
    {"touch_listing", check_touch_listing},   {"settings_document", check_settings_document},
    {"version_record", check_version_record}, {"minisign", check_minisign},
    {"entry_name", check_entry_name},
};

std::vector<std::uint8_t> read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The files of corpus/<target> and regressions/<target>, sorted so failures read the same.
std::vector<fs::path> inputs_of(const std::string& target) {
  std::vector<fs::path> files;
  for (const char* kind : {"corpus", "regressions"}) {
    const fs::path folder = fs::path(RAVELIN_FUZZ_DATA_DIR) / kind / target;
    if (!fs::is_directory(folder)) continue;
    for (const auto& entry : fs::directory_iterator(folder))
      if (entry.is_regular_file()) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

class Replay : public ::testing::TestWithParam<Target> {};

TEST_P(Replay, EveryKeptInputKeepsThePromises) {
  const std::vector<fs::path> files = inputs_of(GetParam().name);
  // A renamed or emptied folder must not pass by checking nothing.
  ASSERT_FALSE(files.empty()) << "no seed for " << GetParam().name;
  for (const fs::path& file : files) {
    const std::vector<std::uint8_t> bytes = read_bytes(file);
    try {
      GetParam().check(Input(bytes));
    } catch (const BrokenPromise& e) {
      ADD_FAILURE() << file.filename().string() << ": broken promise: " << e.what();
    } catch (const std::exception& e) {
      ADD_FAILURE() << file.filename().string() << ": undocumented exception: " << e.what();
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Targets, Replay, ::testing::ValuesIn(TARGETS),
                         [](const ::testing::TestParamInfo<Target>& param_info) {
                           return std::string(param_info.param.name);
                         });

}  // namespace
}  // namespace ravelin::fuzz
