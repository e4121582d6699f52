/*
 * Creates the panel's widgets and tags frames with a "role" property that the style sheet selects
 * on. Containers get their row or column layout as soon as they exist, because pack() needs one on
 * the parent. The entry and label builders only create a widget and leave its placing to the
 * caller, while the card, row and button builders also pack it.
 */
#include "gui_adb/panel/panel_builders.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>

namespace ravelin::gui {
namespace {

constexpr int LABEL_COLUMN_WIDTH = 130;

QFrame* frame_with_role(QWidget* parent, const char* role) {
  auto* frame = new QFrame(parent);
  // Set at creation, before the widget is first styled; a later change would not show until the
  // style is applied again.
  frame->setProperty("role", role);
  return frame;
}

}  // namespace

// Two nested frames: the outer one draws the border and rounded corners, the inner one sits 18
// from the sides and 14 from top and bottom, so content stays clear of them. Callers pack into the
// inner frame.
QFrame* card(QWidget* parent, const QString& title, const QString& icon) {
  QFrame* outer = frame_with_role(parent, "card");
  pack(parent, outer, {0, 0, 8, 8}, true);
  make_column(outer);
  QFrame* inner = frame_with_role(outer, "card_inner");
  pack(outer, inner, {18, 18, 14, 14}, true);
  make_column(inner);
  if (!title.isEmpty()) {
    QLabel* heading = label(inner, icon + QStringLiteral("  ") + title, FONT_H2, TEXT);
    heading->setObjectName(QStringLiteral("card_title"));
    pack(inner, heading, {0, 0, 0, 10}, false, Anchor::left);
  }
  return inner;
}

QLineEdit* entry(QWidget* parent, int width, const QString& text) {
  auto* line = new QLineEdit(text, parent);
  line->setFixedSize(width, ENTRY_HEIGHT);
  line->setFont(panel_font(FONT_BODY));
  return line;
}

QLabel* label(QWidget* parent, const QString& text, const FontSpec& font, const char* colour) {
  auto* text_label = new QLabel(text, parent);
  // Unit names come from file names and the settings file: never read as markup.
  text_label->setTextFormat(Qt::PlainText);
  text_label->setFont(panel_font(font));
  text_label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  // A colour set here goes into the label's own style sheet, which wins over the application's,
  // role colours included.
  if (colour != nullptr) {
    text_label->setStyleSheet(QStringLiteral("color: %1;").arg(QString::fromLatin1(colour)));
  }
  return text_label;
}

QFrame* card_row(QWidget* parent, Spacing spacing) {
  QFrame* row = frame_with_role(parent, "card_row");
  pack(parent, row, spacing, true);
  make_row(row);
  return row;
}

QFrame* button_row(QWidget* parent, Spacing spacing) {
  QFrame* row = frame_with_role(parent, "button_row");
  // Packed without fill, unlike a card row, so it is only as wide as its buttons and stays
  // centred.
  pack(parent, row, spacing);
  make_row(row);
  return row;
}

QLineEdit* labeled_entry(QWidget* parent, const QString& label_text, const QString& text,
                         const char* colour, int width) {
  QFrame* row = card_row(parent, {0, 0, 4, 4});
  QLabel* caption = label(row, label_text, FONT_BODY, colour);
  // The fixed caption width makes the entries of successive rows start at the same place.
  caption->setFixedWidth(LABEL_COLUMN_WIDTH);
  pack(row, caption);
  QLineEdit* field = entry(row, width, text);
  pack(row, field, {5, 5});
  return field;
}

QPushButton* flat_button(QWidget* parent, const QString& text, std::function<void()> command,
                         const ButtonLook& look, Spacing spacing, Anchor anchor) {
  auto* button = new QPushButton(text, parent);
  const QString fill = QString::fromLatin1(look.color);
  // Without a hover colour the button looks the same at rest, under the mouse and pressed.
  const QString hover = look.hover != nullptr ? QString::fromLatin1(look.hover) : fill;
  button->setStyleSheet(flat_button_style(fill, hover, look.corner_radius));
  button->setFont(panel_font(look.font));
  button->setFixedSize(look.width, look.height);
  button->setCursor(Qt::PointingHandCursor);
  // An empty function would throw when called, so it is not connected. With the button as context,
  // the connection ends when the button is destroyed.
  if (command) QObject::connect(button, &QPushButton::clicked, button, std::move(command));
  pack(parent, button, spacing, false, anchor);
  return button;
}

QWidget* tab_content(QTabWidget* tabview, const QString& name) {
  auto* scroll = new QScrollArea(tabview);
  scroll->setProperty("role", "tab_content");
  // Lets the inner widget follow the viewport's width, which the cards then fill; only the height
  // scrolls.
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* inner = new QWidget;
  inner->setProperty("role", "tab_inner");
  // The layout must exist before setWidget below, or the scroll area would not show the content.
  make_column(inner);
  scroll->setWidget(inner);
  tabview->addTab(scroll, name);
  return inner;
}

}  // namespace ravelin::gui
