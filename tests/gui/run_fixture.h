#pragma once
// A panel whose runs go through FakeRunSteps; every background thread is over before the
// fixture's folder and fakes go.
#include <memory>
#include <string>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include "gui_adb/panel/background_threads.h"
#include "tests/gui/fake_run_steps.h"
#include "tests/gui/panel_fixture.h"

namespace ravelin::gui::testing {

class RunPanelTest : public PanelTest {
 protected:
  void TearDown() override {
    steps->release_everything();
    panel.reset();  // asks a run still going to stop
    EXPECT_TRUE(threads_done()) << "a background thread did not end";
  }

  RavelinAdbGUI& open_run_panel() {
    PanelDeps deps;
    deps.program_folder = folder.path();
    deps.dialogs = dialogs;
    deps.run_steps = steps;
    panel = std::make_unique<RavelinAdbGUI>(std::move(deps));
    drain_events();
    return *panel;
  }

  // The panel opened and its first run played `battles` battles to the end.
  ::testing::AssertionResult open_after_a_whole_run(int battles) {
    open_run_panel();
    panel->repeat->setText(QString::number(battles));
    steps->allow_battles(battles);
    panel->start_btn->click();
    const std::string last_line = "📊 Toplam savaş: " + std::to_string(battles);
    if (!wait_for_log(last_line)) {
      return ::testing::AssertionFailure() << "no \"" << last_line << "\" in:\n" << log_text();
    }
    if (!threads_done()) return ::testing::AssertionFailure() << "the run's thread did not end";
    return ::testing::AssertionSuccess();
  }

  // The panel opened and Start clicked, its run waiting in the connection.
  ::testing::AssertionResult start_held_while_connecting() {
    open_run_panel();
    steps->hold_connect(true);
    panel->start_btn->click();
    if (!process_until([&] { return steps->connects_started() == 1; })) {
      return ::testing::AssertionFailure() << "the run never began to connect";
    }
    return ::testing::AssertionSuccess();
  }

  static bool threads_done() {
    return process_until([] { return background_threads_alive() == 0; });
  }
  bool log_has(const std::string& text) const { return log_text().find(text) != std::string::npos; }
  bool wait_for_log(const std::string& text) {
    return process_until([&] { return log_has(text); });
  }
  // The buttons as (Start enabled, Stop enabled).
  std::pair<bool, bool> buttons() const {
    return {panel->start_btn->isEnabled(), panel->stop_btn->isEnabled()};
  }
  std::string stats_text() const { return panel->stats_label->text().toStdString(); }

  std::shared_ptr<FakeRunSteps> steps = std::make_shared<FakeRunSteps>(folder.path());
};

inline constexpr std::pair<bool, bool> IDLE{true, false};
inline constexpr std::pair<bool, bool> RUNNING{false, true};

}  // namespace ravelin::gui::testing
