/*
 * Builds a modal list of check boxes whose toggles write straight into the caller's selection map,
 * so closing the popup by any path keeps the changes. Typing in the search field reorders and
 * hides boxes but leaves their ticks alone. The vectors of boxes and lower-case names are filled
 * together and share one index, and the shown order holds such indexes. On closing, the popup
 * rebuilds the summary and deletes itself, so it must be created with new.
 */
#include "gui_adb/panel/multiselect_popup.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "gui_adb/panel/filter_order.h"
#include "gui_adb/panel/panel_builders.h"

namespace ravelin::gui {
namespace {

constexpr int POPUP_WIDTH = 380;
constexpr int POPUP_HEIGHT = 540;

// The popup's column: its list area takes the height that the other rows leave.
QWidget* centred(QWidget* widget) {
  // Equal stretches on both sides keep the widget in the middle at its own width. Adding it to the
  // layout also makes the holder its parent.
  auto* holder = new QWidget;
  auto* line = new QHBoxLayout(holder);
  line->setContentsMargins(0, 0, 0, 0);
  line->addStretch(1);
  line->addWidget(widget);
  line->addStretch(1);
  return holder;
}

}  // namespace

MultiselectPopup::MultiselectPopup(QWidget* owner, const QString& title,
                                   settings::SelectionMap& map, bool folder_empty,
                                   const QString& folder_hint,
                                   std::function<void()> rebuild_summary)
    : QDialog(owner), map_(map), rebuild_summary_(std::move(rebuild_summary)) {
  setProperty("role", "popup");
  setWindowTitle(title);
  resize(POPUP_WIDTH, POPUP_HEIGHT);
  // Set explicitly, so the popup blocks the other windows even when it is opened with show()
  // instead of exec().
  setWindowModality(Qt::ApplicationModal);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  QLabel* heading = label(this, title, FONT_POPUP_TITLE);
  heading->setProperty("role", "title");
  heading->setObjectName(QStringLiteral("popup_title"));
  column->addSpacing(16);
  column->addWidget(centred(heading));

  QLabel* folder_line =
      label(this, QStringLiteral("images_adb/%1 klasöründen").arg(folder_hint), FONT_SMALL);
  folder_line->setProperty("role", "muted");
  folder_line->setObjectName(QStringLiteral("popup_folder"));
  column->addSpacing(2);
  column->addWidget(centred(folder_line));
  column->addSpacing(8);

  search_entry_ = entry(this, 320);
  search_entry_->setPlaceholderText(QStringLiteral("🔍 Ara..."));
  search_entry_->setObjectName(QStringLiteral("popup_search"));
  auto* search_line = new QHBoxLayout;
  search_line->setContentsMargins(16, 0, 16, 0);
  search_line->addStretch(1);
  search_line->addWidget(search_entry_);
  search_line->addStretch(1);
  column->addLayout(search_line);
  column->addSpacing(10);

  auto* list_area = new QScrollArea(this);
  list_area->setProperty("role", "popup_list");
  list_area->setWidgetResizable(true);
  list_area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list_area->setFrameShape(QFrame::NoFrame);
  auto* list_inner = new QWidget;
  list_inner->setProperty("role", "popup_list_inner");
  list_layout_ = new QVBoxLayout(list_inner);
  list_layout_->setContentsMargins(0, 0, 0, 0);
  list_layout_->setSpacing(0);
  // This stretch stays the last item and takes the spare height, so a short list sits at the top
  // instead of spreading out.
  list_layout_->addStretch(1);
  list_area->setWidget(list_inner);
  auto* list_line = new QHBoxLayout;
  list_line->setContentsMargins(16, 0, 16, 0);
  list_line->addWidget(list_area);
  column->addLayout(list_line, 1);
  column->addSpacing(10);

  if (folder_empty) {
    empty_label_ = label(list_inner, QStringLiteral("(images_adb/%1 klasörü boş)").arg(folder_hint),
                         FONT_BODY);
    empty_label_->setProperty("role", "muted");
    empty_label_->setContentsMargins(10, 10, 10, 10);
    list_layout_->insertWidget(0, empty_label_);
  } else {
    for (const auto& item : map_.entries()) {
      const QString name = QString::fromStdString(item.name);
      auto* box = new QCheckBox(name, list_inner);
      box->setProperty("role", "popup_box");
      box->setFont(panel_font(FONT_BODY));
      box->setChecked(item.ticked);
      // Connected after setChecked, so the initial tick is not written back to the map. The name
      // is copied into the lambda because `item` is only a reference for this round of the loop.
      connect(box, &QCheckBox::toggled, this,
              [this, key = item.name](bool ticked) { map_.set_flag(key, ticked); });
      // The index count() - 1 is the place just before the trailing stretch, which keeps the boxes
      // in map order.
      list_layout_->insertWidget(list_layout_->count() - 1, box);
      shown_order_.push_back(boxes_.size());
      boxes_.push_back(box);
      lower_names_.push_back(name.toLower());
    }
    // Connected only when there are boxes; with an empty folder, typing in the search field
    // changes nothing.
    connect(search_entry_, &QLineEdit::textChanged, this, &MultiselectPopup::_filter);
  }

  auto* buttons = new QFrame(this);
  buttons->setProperty("role", "button_row");
  make_row(buttons);
  const ButtonLook plain{CARD, CARD_HOVER, FONT_SMALL, 100, 30, 8};
  select_all_ =
      flat_button(buttons, QStringLiteral("Tümünü Seç"), [this] { _set_all(true); }, plain, {4, 4});
  ButtonLook narrow = plain;
  narrow.width = 90;
  select_none_ =
      flat_button(buttons, QStringLiteral("Hiçbiri"), [this] { _set_all(false); }, narrow, {4, 4});
  ok_ = flat_button(buttons, QStringLiteral("✓ Tamam"), [this] { accept(); },
                    ButtonLook{GREEN, GREEN_HOVER, FONT_SMALL_BOLD, 110, 32, 8}, {8, 8});
  column->addWidget(centred(buttons));
  column->addSpacing(16);

  // Every way of closing (the button, the window's close control, Escape) ends here.
  connect(this, &QDialog::finished, this, [this] {
    rebuild_summary_();
    // Deletion waits for the event loop because the popup is still in the middle of emitting its
    // own signal here.
    deleteLater();
  });
}

// Reads the layout rather than the stored order. The stretch has no widget and the empty-folder
// label is no check box, so both give null and are skipped. isHidden() reports only an explicit
// hide, so the result is also right before the popup itself is on screen.
std::vector<std::string> MultiselectPopup::shown_names() const {
  std::vector<std::string> names;
  for (int i = 0; i < list_layout_->count(); ++i) {
    auto* box = qobject_cast<QCheckBox*>(list_layout_->itemAt(i)->widget());
    if (box != nullptr && !box->isHidden()) names.push_back(box->text().toStdString());
  }
  return names;
}

// An empty query is contained in every name, so clearing the field brings all boxes back. It does
// not restore the list order: if a search left only position 2 of three, clearing it shows 2, 0,
// 1.
void MultiselectPopup::_filter(const QString& search_text) {
  const QString query = search_text.trimmed().toLower();
  std::vector<bool> matches;
  for (const QString& name : lower_names_) matches.push_back(name.contains(query));
  shown_order_ = next_shown_order(shown_order_, matches);

  // Shown boxes go first, in their new order; hidden ones after them take no room.
  for (QCheckBox* box : boxes_) list_layout_->removeWidget(box);
  // Removing a box from the layout neither deletes nor hides it, and the stretch stays behind.
  // Inserting from index 0 upwards therefore pushes the stretch back to the end.
  int index = 0;
  for (std::size_t position : shown_order_) {
    boxes_[position]->setHidden(false);
    list_layout_->insertWidget(index++, boxes_[position]);
  }
  for (std::size_t position = 0; position < boxes_.size(); ++position) {
    if (!matches[position]) {
      boxes_[position]->setHidden(true);
      list_layout_->insertWidget(index++, boxes_[position]);
    }
  }
}

// Acts on every name, including those the search hides. The map is set first; each box that
// changes then emits toggled and writes the same value again, and the summary is rebuilt once all
// are done.
void MultiselectPopup::_set_all(bool ticked) {
  map_.set_all(ticked);
  for (QCheckBox* box : boxes_) box->setChecked(ticked);
  rebuild_summary_();
}

}  // namespace ravelin::gui
