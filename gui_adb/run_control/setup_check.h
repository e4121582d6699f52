#pragma once
// The setup check: what a user runs first when the bot "does nothing". One line per item, each
// beginning with ✅ or ❌; every ❌ line says what to do about it. Nothing is launched or
// tapped: the emulator and the game are only looked at (the tap path probe's one tap lands
// outside the display, where Android ignores it).
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "adb_bridge/adb_client.h"
#include "bot_engine_adb/emulator_control.h"
#include "bot_engine_adb/screen/ocr.h"
#include "gui_adb/run_control/run_environment.h"

namespace ravelin::run_control {

struct CheckLine {
  bool ok = false;
  std::string text;
};

struct SetupCheckInputs {
  std::filesystem::path program_folder;
  ServerAddress server;  // only named in the lines
  // A client of the ADB server; its device listing tells whether the server answers.
  std::function<std::unique_ptr<AdbClient>()> make_client;
  BridgeFactory make_bridge;       // a bridge to the device, found as a run would find it
  std::shared_ptr<OcrReader> ocr;  // the engine's OCR
  // One line on how taps reach the device found; throws when it cannot tell. Empty: no line.
  std::function<std::string(const std::string& serial)> describe_tap_path;
};

// The items in their order: ADB server, device, game, tap path, each template of the attack cycle
// and the wall upgrade (a template cut on another screen size fails), the home screen's attack
// button on the current screen, the unit cards, OCR, settings file.
std::vector<CheckLine> run_setup_check(const SetupCheckInputs& inputs);

bool all_passed(const std::vector<CheckLine>& lines);

}  // namespace ravelin::run_control
