#pragma once
// An engine on a fake device: virtual time, scripted chance, a temporary program folder, the
// log lines collected, and an OCR stand-in unless a test asks for Tesseract.
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bot_engine_adb/ravelin_adb.h"
#include "tests/support/device_serial.h"
#include "tests/support/fake_adb_client.h"
#include "tests/support/fake_clock.h"
#include "tests/support/log_recorder.h"
#include "tests/support/scripted_ocr.h"
#include "tests/support/scripted_random.h"
#include "tests/support/temp_folder.h"

namespace ravelin::testing {

class EngineTest : public ::testing::Test {
 protected:
  // The template folder exists, so construction with drop points logs nothing.
  EngineTest() {
    device->add_device(SERIAL, {1600, 900});
    std::filesystem::create_directories(program.path() / "images_adb");
  }

  std::unique_ptr<AdbBridge> make_bridge() {
    return std::make_unique<AdbBridge>(std::make_unique<FakeAdbClient>(device), SERIAL,
                                       BridgeDeps{clock, random});
  }

  EngineDeps deps(bool real_ocr = false) {
    EngineDeps d;
    d.clock = clock;
    d.random = random;
    d.program_folder = program.path();
    if (!real_ocr) d.ocr = ocr;
    return d;
  }

  // Settings with a drop point and the folder in place: construction logs nothing.
  static EngineSettings quiet_settings() {
    EngineSettings s;
    s.deploy_points = std::vector<cv::Point>{{100, 200}};
    return s;
  }

  std::unique_ptr<RavelinAdb> make_engine(EngineSettings settings, bool real_ocr = false) {
    return std::make_unique<RavelinAdb>(std::move(settings), log_.callback(), make_bridge(),
                                        deps(real_ocr));
  }

  std::vector<std::string> logged() { return log_.lines(); }
  void clear_log() { log_.clear(); }

  TempFolder program;
  std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
  std::shared_ptr<ScriptedRandom> random = std::make_shared<ScriptedRandom>();
  std::shared_ptr<ScriptedOcr> ocr = std::make_shared<ScriptedOcr>();
  std::shared_ptr<FakeAdbState> device = std::make_shared<FakeAdbState>();
  LogRecorder log_;
};

}  // namespace ravelin::testing
