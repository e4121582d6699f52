#pragma once
// Stacking widgets the way the panel is laid out: each new widget goes below the previous one
// (in a column) or to its right (in a row), with empty space kept around it.
class QBoxLayout;
class QWidget;

namespace ravelin::gui {

struct Spacing {
  int left = 0;
  int right = 0;
  int top = 0;
  int bottom = 0;
};

enum class Anchor { centre, left };

// Gives `container` a column (or row) layout without margins or gaps whose free space stays
// at its end, and returns it.
QBoxLayout* make_column(QWidget* container);
QBoxLayout* make_row(QWidget* container);

// Appends `widget` to `parent`'s column or row layout. In a column, `fill` stretches it across
// the width; otherwise it sits at `anchor`. In a row it keeps its own size, centred vertically.
void pack(QWidget* parent, QWidget* widget, Spacing spacing = {}, bool fill = false,
          Anchor anchor = Anchor::centre);

}  // namespace ravelin::gui
