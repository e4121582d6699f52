#pragma once
// Error boxes and yes/no questions go through this interface, so that tests can see what the
// panel would have asked without a modal loop.
#include <memory>
#include <string>

class QWidget;

namespace ravelin::gui {

class Dialogs {
 public:
  virtual ~Dialogs() = default;
  // A modal error box; returns once the user has closed it.
  virtual void show_error(const std::string& title, const std::string& text) = 0;
  // A modal yes/no question; true for yes.
  virtual bool ask_yes_no(const std::string& title, const std::string& text) = 0;
};

// The real message boxes, owned by `parent` (which may be null).
std::shared_ptr<Dialogs> message_box_dialogs(QWidget* parent);

}  // namespace ravelin::gui
