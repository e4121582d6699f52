#pragma once
// The searchable popup of one unit selection list: one check box per template name, bound to
// the name's flag in the selection map.
#include <functional>
#include <string>
#include <vector>

#include <QDialog>
#include <QString>

#include "gui_adb/settings/selection_map.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace ravelin::gui {

class MultiselectPopup final : public QDialog {
 public:
  // `map` must outlive the popup and already be in line with a non-empty `listing`; an empty
  // listing shows the empty-folder line and leaves `map` alone. `rebuild_summary` runs at
  // "Tümünü Seç", "Hiçbiri" and when the popup closes, by any path.
  MultiselectPopup(QWidget* owner, const QString& title, settings::SelectionMap& map,
                   bool folder_empty, const QString& folder_hint,
                   std::function<void()> rebuild_summary);

  QLineEdit* search_entry() const { return search_entry_; }
  QPushButton* select_all_button() const { return select_all_; }
  QPushButton* select_none_button() const { return select_none_; }
  QPushButton* ok_button() const { return ok_; }
  // The empty-folder line, or null.
  QLabel* empty_folder_label() const { return empty_label_; }
  // Every check box, in the map's order.
  const std::vector<QCheckBox*>& check_boxes() const { return boxes_; }
  // The names of the boxes shown now, top to bottom.
  std::vector<std::string> shown_names() const;

 private:
  void _filter(const QString& search_text);
  void _set_all(bool ticked);

  settings::SelectionMap& map_;
  std::function<void()> rebuild_summary_;
  QLineEdit* search_entry_ = nullptr;
  QPushButton* select_all_ = nullptr;
  QPushButton* select_none_ = nullptr;
  QPushButton* ok_ = nullptr;
  QLabel* empty_label_ = nullptr;
  QVBoxLayout* list_layout_ = nullptr;
  std::vector<QCheckBox*> boxes_;
  std::vector<QString> lower_names_;
  std::vector<std::size_t> shown_order_;
};

}  // namespace ravelin::gui
