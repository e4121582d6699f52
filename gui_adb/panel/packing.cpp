/*
 * Creates row and column layouts that end in a stretch, and adds each widget just in front of it.
 * A row takes the widget directly, while a column wraps it in a horizontal line of its own that
 * carries the side spacing and the alignment.
 */
#include "gui_adb/panel/packing.h"

#include <QBoxLayout>
#include <QWidget>

namespace ravelin::gui {
namespace {

QBoxLayout* make_box(QWidget* container, QBoxLayout::Direction direction) {
  auto* layout = new QBoxLayout(direction, container);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addStretch(1);
  return layout;
}

// New items go before the trailing stretch, so that free space stays at the end.
int insertion_index(QBoxLayout* layout) { return layout->count() - 1; }

// The index is worked out anew for each insertion, since each one moves the stretch by one place.
void insert_spacing(QBoxLayout* layout, int size) {
  if (size > 0) layout->insertSpacing(insertion_index(layout), size);
}

}  // namespace

QBoxLayout* make_column(QWidget* container) { return make_box(container, QBoxLayout::TopToBottom); }

QBoxLayout* make_row(QWidget* container) { return make_box(container, QBoxLayout::LeftToRight); }

// `parent` must already have a layout from make_column or make_row: the cast is unchecked, and the
// insertion index counts on the trailing stretch.
void pack(QWidget* parent, QWidget* widget, Spacing spacing, bool fill, Anchor anchor) {
  auto* layout = static_cast<QBoxLayout*>(parent->layout());
  if (layout->direction() == QBoxLayout::LeftToRight) {
    insert_spacing(layout, spacing.left);
    // A row uses only the left and right spacing; top, bottom, `fill` and `anchor` have no effect
    // here.
    layout->insertWidget(insertion_index(layout), widget, 0, Qt::AlignVCenter);
    insert_spacing(layout, spacing.right);
    return;
  }

  insert_spacing(layout, spacing.top);
  auto* line = new QHBoxLayout;
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(0);
  if (spacing.left > 0) line->addSpacing(spacing.left);
  if (fill) {
    line->addWidget(widget, 1);
  } else {
    // Stretches on both sides centre the widget; the right one alone pushes it to the left.
    if (anchor == Anchor::centre) line->addStretch(1);
    line->addWidget(widget);
    line->addStretch(1);
  }
  if (spacing.right > 0) line->addSpacing(spacing.right);
  layout->insertLayout(insertion_index(layout), line);
  insert_spacing(layout, spacing.bottom);
}

}  // namespace ravelin::gui
