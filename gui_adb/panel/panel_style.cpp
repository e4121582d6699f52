/*
 * Gives the application its dark look in three layers: a Fusion-based style that paints check
 * boxes itself, a palette, and a style sheet made by putting colour constants in place of @ names.
 * apply_dark_appearance installs all three for the whole application. The font and flat button
 * helpers serve single widgets, and a style sheet set on a widget takes precedence over the
 * application's.
 */
#include "gui_adb/panel/panel_style.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOption>

namespace ravelin::gui {
namespace {

constexpr int CHECK_BOX_SIZE = 24;
constexpr int CHECK_BOX_RADIUS = 6;
// Tied to the inset in drawPrimitive: a pen is centred on its path, so half of this width, 1.5,
// falls outside the box outline.
constexpr int CHECK_BOX_BORDER = 3;

// Fusion, with check boxes drawn as the panel's rounded accent boxes: a style sheet cannot
// draw the tick without an image file.
class PanelStyle final : public QProxyStyle {
 public:
  // The proxy takes ownership of the Fusion style it wraps.
  PanelStyle() : QProxyStyle(QStyleFactory::create("Fusion")) {}

  int pixelMetric(PixelMetric metric, const QStyleOption* option,
                  const QWidget* widget) const override {
    // Both metrics give the same number, so layouts reserve a square that matches what
    // drawPrimitive paints.
    if (metric == PM_IndicatorWidth || metric == PM_IndicatorHeight) return CHECK_BOX_SIZE;
    return QProxyStyle::pixelMetric(metric, option, widget);
  }

  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
    // Every other element is left to Fusion, so only the check box indicator looks different.
    if (element != PE_IndicatorCheckBox) {
      QProxyStyle::drawPrimitive(element, option, painter, widget);
      return;
    }
    const bool hovered = option->state & State_MouseOver;
    const bool checked = option->state & State_On;
    const QColor accent(hovered ? ACCENT2_HOVER : ACCENT2);
    // A 24 by 24 rectangle at the origin gives a box from 1.5 to 22.5. The 3 wide border then
    // reaches exactly from 0 to 24 and is not clipped.
    const QRectF box = QRectF(option->rect).adjusted(1.5, 1.5, -1.5, -1.5);

    // The painter is shared with the rest of the widget's drawing, so its pen, brush and render
    // hint must be put back by the restore() below.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (checked) {
      painter->setPen(Qt::NoPen);
      painter->setBrush(accent);
      painter->drawRoundedRect(box, CHECK_BOX_RADIUS, CHECK_BOX_RADIUS);
      // The points are fractions of the box, so the tick scales with it. In a box 21 wide starting
      // at 1.5 they are about (6.8, 12.4), (10.5, 16.2) and (17.5, 8.2); y grows downwards, so the
      // middle point is the lowest.
      QPainterPath tick;
      tick.moveTo(box.left() + box.width() * 0.25, box.top() + box.height() * 0.52);
      tick.lineTo(box.left() + box.width() * 0.43, box.top() + box.height() * 0.70);
      tick.lineTo(box.left() + box.width() * 0.76, box.top() + box.height() * 0.32);
      painter->setPen(QPen(QColor(WHITE), 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      painter->setBrush(Qt::NoBrush);
      painter->drawPath(tick);
    } else {
      painter->setPen(QPen(accent, CHECK_BOX_BORDER));
      // Without a brush only the outline is drawn, and the background shows through an unticked
      // box.
      painter->setBrush(Qt::NoBrush);
      painter->drawRoundedRect(box, CHECK_BOX_RADIUS, CHECK_BOX_RADIUS);
    }
    painter->restore();
  }
};

QPalette dark_palette() {
  QPalette palette;
  palette.setColor(QPalette::Window, QColor(BG));
  palette.setColor(QPalette::WindowText, QColor(TEXT));
  palette.setColor(QPalette::Base, QColor(ENTRY_BG));
  palette.setColor(QPalette::AlternateBase, QColor(CARD));
  palette.setColor(QPalette::Text, QColor(WHITE));
  palette.setColor(QPalette::PlaceholderText, QColor(MUTED));
  palette.setColor(QPalette::Button, QColor(CARD));
  palette.setColor(QPalette::ButtonText, QColor(WHITE));
  palette.setColor(QPalette::BrightText, QColor(ACCENT));
  palette.setColor(QPalette::Highlight, QColor(ACCENT2));
  palette.setColor(QPalette::HighlightedText, QColor(WHITE));
  palette.setColor(QPalette::ToolTipBase, QColor(CARD));
  palette.setColor(QPalette::ToolTipText, QColor(TEXT));
  palette.setColor(QPalette::Link, QColor(ACCENT2));
  // Setting a role without naming a group fills the active, inactive and disabled groups alike, so
  // these disabled colours must come after the general ones or they would be overwritten.
  for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
    palette.setColor(QPalette::Disabled, role, QColor(DISABLED_TEXT));
  }
  return palette;
}

QString colour(const char* name) { return QString::fromLatin1(name); }

}  // namespace

QFont panel_font(const FontSpec& spec) {
  QFont font(QString::fromUtf8(spec.family), spec.point_size);
  font.setBold(spec.bold);
  // The hint guides the choice of a substitute when the family is not installed, so text meant for
  // Consolas still gets a fixed-width font and its columns stay aligned.
  font.setStyleHint(QString::fromUtf8(spec.family) == QStringLiteral("Consolas")
                        ? QFont::Monospace
                        : QFont::SansSerif);
  return font;
}

// All arguments are filled in by one arg() call, so text inserted for one marker is not searched
// for the next. The disabled rule stands last because the later of two equally specific rules
// wins: a disabled button keeps its fill colour even where the hover rule also applies.
QString flat_button_style(const QString& fill, const QString& hover, int corner_radius) {
  return QStringLiteral(
             "QPushButton { background-color: %1; color: %3; border: none; border-radius: %4px; }"
             "QPushButton:hover { background-color: %2; }"
             "QPushButton:pressed { background-color: %2; }"
             "QPushButton:disabled { background-color: %1; color: %5; }")
      .arg(fill, hover, colour(WHITE), QString::number(corner_radius), colour(DISABLED_TEXT));
}

// Each @ name in the sheet needs an entry in the table below; one without an entry would stay in
// the text, where it is no valid colour.
QString panel_style_sheet() {
  QString sheet = QStringLiteral(R"(
QWidget#root, QDialog[role="popup"] { background-color: @BG; }
QLabel { color: @TEXT; background: transparent; }
QLabel[role="muted"] { color: @MUTED; }
QLabel[role="title"] { color: @ACCENT; }
QFrame[role="header"], QFrame[role="button_row"] { background-color: @BG; }

QTabWidget::pane { background-color: @BG; border: none; border-radius: 14px; }
QTabWidget::tab-bar { alignment: center; }
QTabBar { background-color: @CARD; }
QTabBar::tab { background-color: @CARD; color: @TEXT; padding: 6px 16px; border: none;
               margin: 2px 1px; border-radius: 6px; }
QTabBar::tab:selected { background-color: @ACCENT2; }
QTabBar::tab:selected:hover { background-color: @ACCENT2_HOVER; }
QTabBar::tab:!selected:hover { background-color: @CARD_HOVER; }
QTabBar::tab:disabled { color: @MUTED; }

QScrollArea { border: none; background-color: transparent; }
QScrollArea[role="tab_content"], QScrollArea[role="tab_content"] > QWidget,
QWidget[role="tab_inner"] { background-color: @BG; }
QScrollArea[role="popup_list"] { background-color: @CARD; border-radius: 12px; }
QScrollArea[role="popup_list"] > QWidget, QWidget[role="popup_list_inner"] {
    background: transparent; }
QScrollBar:vertical { background: transparent; width: 14px; margin: 2px; }
QScrollBar::handle:vertical { background-color: @CARD_BORDER; border-radius: 5px;
                              min-height: 24px; }
QScrollBar::handle:vertical:hover { background-color: @ACCENT2; }
QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }
QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }

QFrame[role="card"] { background-color: @CARD; border: 1px solid @CARD_BORDER;
                      border-radius: 14px; }
QFrame[role="card_inner"], QFrame[role="card_row"] { background-color: @CARD; border: none; }

QLineEdit { background-color: @ENTRY_BG; color: @WHITE; border: 2px solid @CARD_BORDER;
            border-radius: 8px; padding: 0 6px; selection-background-color: @ACCENT2; }

QCheckBox { color: @WHITE; spacing: 8px; background: transparent; }
QCheckBox[role="popup_box"] { margin: 3px 6px; }

QFrame[role="log_frame"] { background-color: @LOG_BG; border: none; border-radius: 10px; }
QPlainTextEdit#status_text { background-color: @LOG_BG; color: @LOG_FG; border: none;
                             selection-background-color: @ACCENT2; }
QLabel#stats_label { color: @LOG_FG; }

QFrame[role="summary"] { background-color: @GREEN_BOX; border: none; border-radius: 10px; }
QFrame[role="chip_line"] { background-color: @GREEN_BOX; border: none; }
QLabel[role="chip"] { background-color: @CHIP_BG; color: @GREEN; padding: 3px 8px; }
QLabel[role="summary_empty"] { background-color: @GREEN_BOX; color: @MUTED; }
)");
  // The order matters in several families: @ACCENT2_HOVER, then @ACCENT2, then @ACCENT, and
  // @GREEN_BOX before @GREEN. The @ is part of the key, so @BG cannot match inside @LOG_BG or
  // @ENTRY_BG.
  const std::pair<const char*, const char*> names[] = {
      {"@ACCENT2_HOVER", ACCENT2_HOVER},
      {"@CARD_BORDER", CARD_BORDER},
      {"@CARD_HOVER", CARD_HOVER},
      {"@GREEN_BOX", GREEN_BOX},
      {"@ENTRY_BG", ENTRY_BG},
      {"@ACCENT2", ACCENT2},
      {"@CHIP_BG", CHIP_BG},
      {"@LOG_BG", LOG_BG},
      {"@LOG_FG", LOG_FG},
      {"@ACCENT", ACCENT},
      {"@MUTED", MUTED},
      {"@GREEN", GREEN},
      {"@WHITE", WHITE},
      {"@CARD", CARD},
      {"@TEXT", TEXT},
      {"@BG", BG},
  };
  // Longer names first, so that @CARD never eats the front of @CARD_BORDER.
  for (const auto& [placeholder, value] : names) {
    // Replaces every occurrence at once. If @GREEN came first, @GREEN_BOX would turn into a colour
    // value followed by _BOX, and its own entry would find nothing.
    sheet.replace(QString::fromLatin1(placeholder), colour(value));
  }
  return sheet;
}

void apply_dark_appearance(QApplication& app) {
  // The application takes ownership of the style, so it is not deleted here.
  QApplication::setStyle(new PanelStyle);
  QApplication::setPalette(dark_palette());
  app.setStyleSheet(panel_style_sheet());
}

}  // namespace ravelin::gui
