#pragma once
// A panel whose runs go through FakeRunSteps; every background thread is over before the
// fixture's folder and fakes go.
#include <memory>
#include <string>

#include <QLabel>
#include <QPushButton>

#include "gui_adb/background_threads.h"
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
