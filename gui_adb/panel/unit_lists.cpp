// The three unit selection lists: their rows, summary boxes and popups.
#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QPushButton>

#include "gui_adb/panel/chip_layout.h"
#include "gui_adb/panel/ravelin_adb_gui.h"

namespace ravelin::gui {

// Packs the title row and then the summary box into `parent`, and returns the box. The button's
// lambda copies the title and the hint but holds `var_dict` and `list_names_func` by reference, so
// both must outlive the button.
QFrame* RavelinAdbGUI::_build_multiselect(QWidget* parent, const QString& title,
                                          settings::SelectionMap& var_dict,
                                          const ListNames& list_names_func,
                                          const QString& folder_hint) {
  // Comes before the first _update_summary below, so that the box already shows what this adds to
  // the map.
  settings::add_all_ticked(var_dict, list_names_func());

  QFrame* row = card_row(parent, {0, 0, 8, 4});
  pack(row, label(row, title, FONT_BODY, TEXT));

  // Made before the button because the lambda captures its pointer, yet packed after the row.
  auto* summary_box = new QFrame(parent);
  summary_box->setProperty("role", "summary");
  make_column(summary_box);

  QPushButton* choose = _flat_button(
      row, QStringLiteral("Seç ▾"),
      [this, title, &var_dict, &list_names_func, folder_hint, summary_box] {
        _open_multiselect_popup(title, var_dict, list_names_func, folder_hint, summary_box);
      },
      ButtonLook{ACCENT2, ACCENT2_HOVER, FONT_SMALL, 80, 28, 10}, {10, 10});
  choose->setObjectName(QStringLiteral("choose_") + folder_hint);

  pack(parent, summary_box, {0, 0, 0, 8}, true);
  _update_summary(var_dict, summary_box);
  return summary_box;
}

void RavelinAdbGUI::_update_summary(const settings::SelectionMap& var_dict, QFrame* box) {
  // A widget holds one layout at a time, so the old one goes before make_column. Deleting a layout
  // leaves its widgets alive, hence the loop that follows.
  delete box->layout();
  // Direct children are enough: deleting a chip line deletes its chips. A recursive search would
  // also list those chips and delete them a second time.
  for (QWidget* child : box->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) delete child;
  make_column(box);

  const std::vector<std::string> names = selected(var_dict);
  if (names.empty()) {
    QLabel* nothing = label(box, QStringLiteral("(seçili yok)"), FONT_SMALL);
    nothing->setProperty("role", "summary_empty");
    pack(box, nothing, {10, 10, 8, 8}, false, Anchor::left);
    return;
  }
  const auto lines = chip_lines(names);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    auto* line = new QFrame(box);
    line->setProperty("role", "chip_line");
    make_row(line);
    pack(box, line, {8, 8, i == 0 ? 8 : 0, 8}, true);
    for (const std::string& name : lines[i]) {
      QLabel* chip = label(line, QString::fromStdString(name), FONT_SMALL);
      chip->setProperty("role", "chip");
      pack(line, chip, {0, 6});
    }
  }
}

void RavelinAdbGUI::_open_multiselect_popup(const QString& title, settings::SelectionMap& var_dict,
                                            const ListNames& list_names_func,
                                            const QString& folder_hint, QFrame* summary_box) {
  // Listed again at each opening, so files added since the panel was built can appear.
  const std::vector<std::string> listing = list_names_func();
  // An empty folder leaves the map as it was: names and ticks survive a folder moved away.
  if (!listing.empty()) settings::resync_with_listing(var_dict, listing);
  // The callback redraws the box from the same map that the popup was given, so the map and the
  // box must both outlive the popup.
  popup_ = new MultiselectPopup(
      root.get(), title, var_dict, listing.empty(), folder_hint,
      [this, &var_dict, summary_box] { _update_summary(var_dict, summary_box); });
  popup_->show();
}

std::vector<std::string> RavelinAdbGUI::selected(const settings::SelectionMap& var_dict) const {
  return settings::selected(var_dict);
}

}  // namespace ravelin::gui
