#pragma once
// Message boxes for window tests: errors and questions recorded as "title: text", questions
// answered with `answer`.
#include <string>
#include <vector>

#include "gui_adb/panel/dialogs.h"

namespace ravelin::testing {

class RecordingDialogs final : public gui::Dialogs {
 public:
  void show_error(const std::string& title, const std::string& text) override {
    errors.push_back(title + ": " + text);
  }
  bool ask_yes_no(const std::string&, const std::string& text) override {
    questions.push_back(text);
    return answer;
  }
  std::vector<std::string> errors;
  std::vector<std::string> questions;
  bool answer = false;
};

}  // namespace ravelin::testing
