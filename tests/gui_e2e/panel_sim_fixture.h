#pragma once
// The real panel against ravelin-devsim's game: a private adb server, the device with the game
// sped up SPEED times, its templates exported into the panel's program folder, a settings file
// naming the device, and the run's clock sped up by the same factor.
#include <chrono>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>

#include <QCoreApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "gui_adb/panel/background_threads.h"
#include "gui_adb/panel/ravelin_adb_gui.h"
#include "tests/adb_host_client/private_server/devsim_process.h"
#include "tests/adb_host_client/private_server/private_adb_server.h"
#include "tests/gui/panel_fixture.h"

namespace ravelin::gui::testing {

inline constexpr double SPEED = 20;

class PanelSimTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server_ = std::make_unique<ravelin::testing::PrivateAdbServer>(false);
    ravelin::testing::DevsimSettings settings;
    settings.adb_port = ravelin::testing::free_even_port();
    settings.app = "game";
    settings.extra_args = {"--speed",          std::to_string(SPEED), "--app-option",
                           "battle-time=3600", "--app-option",        "running=1"};
    devsim_ = std::make_unique<ravelin::testing::DevsimProcess>(RAVELIN_DEVSIM_PATH, settings);
    const ravelin::testing::ProcessResult exported = ravelin::testing::run_process(
        {RAVELIN_DEVSIM_PATH, "export-templates", program_.path().string()},
        ravelin::testing::RunOptions().within(std::chrono::seconds(120)));
    ASSERT_EQ(exported.exit_code, 0) << exported.out << exported.err;
  }

  void TearDown() override {
    if (panel_ && (HasFailure() || std::getenv("RAVELIN_SHOW_LOG") != nullptr)) {
      std::cout << "---- panel log ----\n" << log_text() << "---- end ----\n";
    }
    panel_.reset();  // asks a run still going to stop
    EXPECT_TRUE(
        process_until([] { return background_threads_alive() == 0; }, std::chrono::seconds(60)));
  }

  // The settings file as the user would have saved it for the simulator.
  void write_settings(int min_time, int max_time, int repeat) {
    const nlohmann::json settings = {
        {"serial", devsim_->serial()},
        {"thresholds", {{"gold", 1'000'000}, {"elixir", 1'000'000}, {"dark", 0}}},
        {"battle_time", {{"min", min_time}, {"max", max_time}}},
        {"repeat", repeat},
        // A small army keeps the deployment, and so the test, short.
        {"selected_troops", {"goblin"}},
        {"selected_heroes", {"okcu_kralice"}},
        {"selected_spells", nlohmann::json::array()},
    };
    std::ofstream(program_.path() / "config_adb.json") << settings.dump(2);
  }

  RavelinAdbGUI& open_panel() {
    PanelDeps deps;
    deps.program_folder = program_.path();
    deps.dialogs = dialogs_;
    deps.run_environment.server = {"127.0.0.1", server_->port()};
    deps.run_environment.time_scale = SPEED;
    // The device process stands for the emulator's player here.
    deps.run_environment.emulator.is_running = [devsim = devsim_.get()] {
      return devsim->running();
    };
    deps.run_environment.emulator.start = [] {
      throw std::runtime_error("no emulator to launch in this test");
    };
    panel_ = std::make_unique<RavelinAdbGUI>(std::move(deps));
    panel_->root->show();
    drain_events();
    return *panel_;
  }

  std::string log_text() const { return panel_->status_text->toPlainText().toStdString(); }
  bool log_has(const std::string& text) const { return log_text().find(text) != std::string::npos; }
  bool wait_for_log(const std::string& text, std::chrono::seconds limit) {
    return process_until([&] { return log_has(text); }, limit);
  }
  std::pair<bool, bool> buttons() const {
    return {panel_->start_btn->isEnabled(), panel_->stop_btn->isEnabled()};
  }
  std::string stats_text() const { return panel_->stats_label->text().toStdString(); }

  ravelin::testing::TempFolder program_;
  std::shared_ptr<RecordingDialogs> dialogs_ = std::make_shared<RecordingDialogs>();
  std::unique_ptr<ravelin::testing::PrivateAdbServer> server_;
  std::unique_ptr<ravelin::testing::DevsimProcess> devsim_;
  std::unique_ptr<RavelinAdbGUI> panel_;
};

}  // namespace ravelin::gui::testing
