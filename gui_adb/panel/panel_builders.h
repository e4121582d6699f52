#pragma once
// The building blocks of the panel and its popups: cards, labelled entries, flat buttons,
// scrolling tab contents.
#include <functional>

#include <QString>

#include "gui_adb/panel/packing.h"
#include "gui_adb/panel/panel_style.h"

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QWidget;

namespace ravelin::gui {

inline constexpr int ENTRY_HEIGHT = 32;

// A card in `parent`, filling its width; returns the inner frame that takes the content. With
// a title, the inner frame begins with "{icon}  {title}".
QFrame* card(QWidget* parent, const QString& title = {}, const QString& icon = {});

// A single-line entry in the panel's entry style, `width` wide, pre-filled with `text`.
QLineEdit* entry(QWidget* parent, int width, const QString& text = {});

// A label in `font`, aligned left; in `colour` when one is given, else in the style sheet's.
QLabel* label(QWidget* parent, const QString& text, const FontSpec& font,
              const char* colour = nullptr);

// A row in `parent` ("card" background) that fills its width; its widgets go from the left.
QFrame* card_row(QWidget* parent, Spacing spacing);

// A row of the window's background colour, centred in `parent`.
QFrame* button_row(QWidget* parent, Spacing spacing);

// The row "{label}  [entry]": label 130 wide in `colour`, entry `width` wide.
QLineEdit* labeled_entry(QWidget* parent, const QString& label_text, const QString& text,
                         const char* colour = TEXT, int width = 160);

struct ButtonLook {
  const char* color = ACCENT2;
  const char* hover = nullptr;  // none: the fill colour
  FontSpec font = FONT_BODY;
  int width = 140;
  int height = 34;
  int corner_radius = 10;
};

// A button that runs `command` when clicked (none: unconnected), placed in `parent`.
QPushButton* flat_button(QWidget* parent, const QString& text, std::function<void()> command,
                         const ButtonLook& look = {}, Spacing spacing = {},
                         Anchor anchor = Anchor::centre);

// A scrolling page added to `tabview` under `name`; returns the widget that takes its cards.
QWidget* tab_content(QTabWidget* tabview, const QString& name);

}  // namespace ravelin::gui
