/*
 * Builds real panels for the GUI tests and lets them run the event loop by hand. A test puts
 * templates and a config file into the fixture's folder, calls open_panel, works the widgets and
 * then reads the dialogs, the log box or the file. Files written after open_panel need a load or a
 * new panel to count. Log lines are posted to the event loop, so drain_events or process_until has
 * to run before log_text can show them.
 */
#pragma once
// A panel over a temporary program folder, with dialogs that are recorded instead of shown.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QEvent>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

#include "gui_adb/panel/dialogs.h"
#include "gui_adb/panel/ravelin_adb_gui.h"
#include "tests/support/temp_folder.h"

namespace ravelin::gui::testing {

class RecordingDialogs final : public Dialogs {
 public:
  struct Box {
    std::string title;
    std::string text;
  };

  void show_error(const std::string& title, const std::string& text) override {
    errors.push_back({title, text});
  }
  bool ask_yes_no(const std::string& title, const std::string& text) override {
    questions.push_back({title, text});
    return answer;
  }

  std::vector<Box> errors;
  std::vector<Box> questions;
  // Given to every question until the test changes it.
  bool answer = true;
};

// Runs the event loop until `done` holds or `limit` has passed; says whether it held.
template <class Done>
bool process_until(Done done, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    // Looked at only after `done` has failed, so a condition that already holds succeeds even with
    // a limit of zero.
    if (std::chrono::steady_clock::now() > deadline) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

// Every task already posted, deferred deletions included.
inline void drain_events() {
  // Several rounds, because a delivered task may post another one.
  for (int i = 0; i < 3; ++i) {
    QCoreApplication::processEvents();
    // processEvents alone leaves deferred deletions waiting when no event loop is running, so they
    // are sent explicitly.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

class PanelTest : public ::testing::Test {
 protected:
  // An empty file named "{name}.png" in images_adb/{kind}; the listings look at names only.
  void add_template(const std::string& kind, const std::string& name) {
    const auto path = folder.path() / "images_adb" / kind / (name + ".png");
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path).put('\0');
  }
  void remove_template(const std::string& kind, const std::string& name) {
    std::filesystem::remove(folder.path() / "images_adb" / kind / (name + ".png"));
  }
  void write_config(const std::string& bytes) {
    ravelin::testing::write_file(config_path(), bytes);
  }
  std::string read_config() const { return ravelin::testing::read_file(config_path()); }
  std::filesystem::path config_path() const { return folder.path() / "config_adb.json"; }

  RavelinAdbGUI& open_panel() {
    PanelDeps deps;
    deps.program_folder = folder.path();
    deps.dialogs = dialogs;
    // The new panel is built before the assignment destroys an old one; tests that reopen reset
    // `panel` first.
    panel = std::make_unique<RavelinAdbGUI>(std::move(deps));
    return *panel;
  }

  std::string log_text() const { return panel->status_text->toPlainText().toStdString(); }

  ravelin::testing::TempFolder folder;
  std::shared_ptr<RecordingDialogs> dialogs = std::make_shared<RecordingDialogs>();
  // Declared last and so destroyed first, while the folder and the dialogs still exist.
  std::unique_ptr<RavelinAdbGUI> panel;
};

}  // namespace ravelin::gui::testing
