#pragma once
// The panel's colours and fonts, and the dark appearance built from them.
#include <QFont>
#include <QString>

class QApplication;

namespace ravelin::gui {

// Palette.
inline constexpr const char* BG = "#0f1220";
inline constexpr const char* CARD = "#181c2e";
inline constexpr const char* CARD_BORDER = "#2a3050";
inline constexpr const char* ACCENT = "#ff6b81";
inline constexpr const char* ACCENT2 = "#7c8fff";
inline constexpr const char* GREEN = "#2ecc71";
inline constexpr const char* GREEN_BOX = "#132a1e";
inline constexpr const char* RED = "#e74c3c";
inline constexpr const char* ORANGE = "#f39c12";
inline constexpr const char* MUTED = "#7a8099";
inline constexpr const char* TEXT = "#eef0f8";
inline constexpr const char* LOG_BG = "#0b0e1a";
inline constexpr const char* LOG_FG = "#5df2a4";
inline constexpr const char* ENTRY_BG = "#1c2140";

// Colours used in one or two places.
inline constexpr const char* ACCENT2_HOVER = "#6577e6";
inline constexpr const char* CARD_HOVER = "#232948";  // also the fill of "🧪 Şimdi Dene"
inline constexpr const char* TRY_NOW_HOVER = "#2c3358";
inline constexpr const char* GREEN_HOVER = "#27ae60";
inline constexpr const char* RED_HOVER = "#c0392b";
inline constexpr const char* ORANGE_HOVER = "#d68910";
inline constexpr const char* CHIP_BG = "#1c3a2a";
inline constexpr const char* GOLD_LABEL = "#ffd76a";
inline constexpr const char* ELIXIR_LABEL = "#ff8a8a";
inline constexpr const char* DARK_LABEL = "#c99bff";
inline constexpr const char* WHITE = "white";
// Text of a disabled button: the toolkit's dark default.
inline constexpr const char* DISABLED_TEXT = "#999999";

struct FontSpec {
  const char* family;
  int point_size;
  bool bold;
};

inline constexpr FontSpec FONT_TITLE{"Segoe UI", 23, true};
inline constexpr FontSpec FONT_H2{"Segoe UI", 12, true};
inline constexpr FontSpec FONT_BODY{"Segoe UI", 11, false};
inline constexpr FontSpec FONT_SMALL{"Segoe UI", 9, false};
inline constexpr FontSpec FONT_MONO{"Consolas", 9, false};
inline constexpr FontSpec FONT_TAB{"Segoe UI", 11, true};
inline constexpr FontSpec FONT_RUN_BUTTON{"Segoe UI", 13, true};
inline constexpr FontSpec FONT_SMALL_BOLD{"Segoe UI", 10, true};
inline constexpr FontSpec FONT_POPUP_TITLE{"Segoe UI", 15, true};

// The font, falling back to the system's sans-serif (or monospace) face where the named one
// is missing.
QFont panel_font(const FontSpec& spec);

// The style sheet of every widget kind of the panel and its popups.
QString panel_style_sheet();

// The style sheet of one flat button: its fill, hover and text colours, its corner radius.
QString flat_button_style(const QString& fill, const QString& hover, int corner_radius);

// Fusion with the dark palette, the check box drawing and the panel's style sheet. Call once,
// before any window exists.
void apply_dark_appearance(QApplication& app);

}  // namespace ravelin::gui
