/*
 * Holds the look of each named button and paints it into an image. button_look() finds an entry in
 * a table built once, and draw_button() paints a dark base, a rounded gradient face, a gloss strip
 * and then the icon and label. The label and icon positions follow from the button's rectangle and
 * the look's icon place. Sizes in the table are design pixels that Layout::px() converts, several
 * of them with a lower limit so that thin parts stay visible.
 */
#include "devsim/game/buttons.h"

#include <map>
#include <stdexcept>

#include <opencv2/imgproc.hpp>

namespace devsim::game {

namespace {

// The entries are filled by position, in the order of ButtonLook's fields: top colour, bottom
// colour, label, icon, icon place, icon colour, label colour, outline, label height. Reordering
// the struct's fields means reordering every entry here.
std::map<std::string, ButtonLook> make_looks() {
  const cv::Scalar dark_text(45, 40, 40);
  std::map<std::string, ButtonLook> m;
  // Colours are blue, green, red, so {60, 170, 255} is an orange.
  m["saldir_ana"] = {{60, 170, 255},
                     {0, 90, 210},
                     "Saldır!",
                     Icon::swords,
                     IconPlace::top,
                     {230, 235, 240},
                     {255, 255, 255},
                     3,
                     32};
  m["guclendir"] = {{70, 130, 190},
                    {30, 70, 120},
                    "Güçlendir",
                    Icon::hammer,
                    IconPlace::top,
                    {200, 200, 210},
                    {255, 255, 255},
                    3,
                    26};
  m["eslesme_bul"] = {{90, 220, 120},
                      {20, 140, 40},
                      "Eşleşme Bul",
                      Icon::magnifier,
                      IconPlace::left,
                      {250, 250, 250},
                      {255, 255, 255},
                      3,
                      34};
  m["saldir_rakip"] = {{70, 210, 255},
                       {0, 130, 230},
                       "Saldır!",
                       Icon::swords,
                       IconPlace::right,
                       {240, 240, 245},
                       {255, 255, 255},
                       3,
                       40};
  m["ileri"] = {{110, 230, 250}, {20, 160, 220},  "İleri", Icon::arrow, IconPlace::right,
                {255, 255, 255}, {255, 255, 255}, 3,       38};
  m["savasi_bitir"] = {{70, 70, 235},
                       {20, 20, 160},
                       "Savaşı Bitir",
                       Icon::none,
                       IconPlace::left,
                       {255, 255, 255},
                       {255, 255, 255},
                       3,
                       30};
  // The pale face takes dark text with outline 0, which turns the outline off.
  m["teslim_ol"] = {{245, 245, 245}, {170, 170, 180}, "Teslim Ol", Icon::flag, IconPlace::left,
                    {255, 255, 255}, dark_text,       0,           30};
  // This look and the next share a label and differ in colours, icon and label height, so the
  // label alone does not identify a button.
  m["tamam_onay"] = {{80, 210, 110},  {20, 130, 40},   "Tamam", Icon::check, IconPlace::left,
                     {255, 255, 255}, {255, 255, 255}, 3,       34};
  m["tamam"] = {{230, 170, 60},  {150, 90, 10},   "Tamam", Icon::none, IconPlace::left,
                {255, 255, 255}, {255, 255, 255}, 3,       38};
  m["eve_don"] = {{180, 210, 80},  {100, 130, 20},  "Eve Dön", Icon::house, IconPlace::left,
                  {245, 245, 250}, {255, 255, 255}, 3,         38};
  m["daha_fazlasini_yukselt"] = {{220, 120, 170},
                                 {130, 40, 90},
                                 "Daha fazlası",
                                 Icon::shield,
                                 IconPlace::top,
                                 {150, 200, 230},
                                 {255, 255, 255},
                                 3,
                                 26};
  m["single_upgrade"] = {{90, 200, 150},
                         {30, 120, 70},
                         "Yükselt",
                         Icon::hammer,
                         IconPlace::top,
                         {220, 220, 225},
                         {255, 255, 255},
                         3,
                         26};
  // With IconPlace::alone drawing ends after the icon, so the label stays empty and its outline
  // and height keep their defaults.
  m["duvar_ekle"] = {{90, 215, 100}, {20, 140, 30},    "",
                     Icon::plus,     IconPlace::alone, {255, 255, 255}};
  m["duvar_cikar"] = {{200, 150, 110}, {120, 80, 50},    "",
                      Icon::minus,     IconPlace::alone, {255, 255, 255}};
  m["gold_pay"] = {{60, 210, 240}, {10, 140, 190},  "Altın", Icon::coin, IconPlace::left,
                   {40, 220, 255}, {255, 255, 255}, 3,       24};
  m["yukselt_iksir"] = {{220, 110, 230}, {130, 30, 140},  "İksir", Icon::drop, IconPlace::left,
                        {240, 120, 255}, {255, 255, 255}, 3,       24};
  m["tamam_duvar"] = {{60, 200, 190},
                      {20, 120, 110},
                      "Yükselt",
                      Icon::hammer,
                      IconPlace::right,
                      {225, 225, 230},
                      {255, 255, 255},
                      3,
                      32};
  m["cancel"] = {{170, 160, 150}, {110, 100, 90},  "İptal", Icon::none, IconPlace::left,
                 {255, 255, 255}, {255, 255, 255}, 3,       32};
  m["close"] = {{70, 70, 220}, {30, 30, 150}, "", Icon::cross, IconPlace::alone, {255, 255, 255}};
  return m;
}

}  // namespace

const ButtonLook& button_look(const std::string& name) {
  // Built at the first call, which the language makes thread-safe. The map is never changed
  // afterwards, so the returned references stay valid until the program's static objects are
  // destroyed.
  static const std::map<std::string, ButtonLook> looks = make_looks();
  auto it = looks.find(name);
  if (it == looks.end()) throw std::out_of_range("no button look named " + name);
  return it->second;
}

// The rectangle must lie inside the image, because OpenCV rejects a region that reaches beyond it.
// It must also be large enough that the face and the inner area keep a positive size once the rim
// and padding are taken off.
void draw_button(cv::Mat& img, cv::Rect r, const ButtonLook& look, TextPainter& text,
                 const Layout& layout) {
  const int rim = std::max(2, layout.px(4));
  cv::rectangle(img, r, cv::Scalar(30, 24, 20), cv::FILLED);
  cv::Rect face(r.x + rim, r.y + rim, r.width - 2 * rim, r.height - 2 * rim);
  // Gradient face clipped to rounded corners.
  cv::Mat face_img(face.size(), img.type());
  vertical_gradient(face_img, cv::Rect({0, 0}, face.size()), look.top, look.bottom);
  // The gradient is painted in a separate image and copied through a rounded mask. Pixels outside
  // the mask keep the dark base, which forms the corners and the rim.
  cv::Mat mask = cv::Mat::zeros(face.size(), CV_8UC1);
  fill_rounded(mask, cv::Rect({0, 0}, face.size()), layout.px(12), cv::Scalar(255));
  face_img.copyTo(img(face), mask);
  // Gloss along the top.
  cv::Rect gloss(face.x + layout.px(8), face.y + layout.px(4), face.width - layout.px(16),
                 std::max(2, face.height / 7));
  // roi is a view into img, so the blend changes the picture in place. A channel value of 100
  // becomes 0.6 * 100 + 0.4 * 255 = 162.
  cv::Mat roi = img(gloss);
  cv::addWeighted(roi, 0.6, cv::Mat(roi.size(), roi.type(), cv::Scalar(255, 255, 255)), 0.4, 0,
                  roi);

  TextStyle style;
  style.height = layout.px(look.label_height);
  style.fill = look.label_fill;
  // A wanted outline is at least 2 pixels at small scales, while 0 stays 0.
  style.outline_px = look.label_outline > 0 ? std::max(2, layout.px(look.label_outline)) : 0;
  const int pad = layout.px(10);
  cv::Rect inner(face.x + pad, face.y + pad, face.width - 2 * pad, face.height - 2 * pad);
  if (look.icon_place == IconPlace::alone) {
    // The largest centred square: an inner area of 100 by 60 gives side 60, moved 20 to the right.
    int side = std::min(inner.width, inner.height);
    draw_icon(img, look.icon,
              {inner.x + (inner.width - side) / 2, inner.y + (inner.height - side) / 2, side, side},
              look.icon_colour);
    return;
  }
  // Long labels shrink to fit their button.
  auto fit = [&](int width) {
    while (style.height > 10 && text.measure(look.label, style).width > width) --style.height;
  };
  if (look.icon == Icon::none) {
    // fit() lowers style.height itself, so it must run before the label is drawn. It stops at 10
    // even if the text is still too wide.
    fit(inner.width);
    text.draw_centred(img, look.label, inner, style);
    return;
  }
  if (look.icon_place == IconPlace::top) {
    // The label is fitted first because its final height decides how much room the icon gets.
    fit(inner.width);
    int label_h = style.height + layout.px(4);
    // If inner is 120 by 100 and label_h is 30, the icon is 70 wide and high and starts 25 from
    // the left; the label takes the bottom 30 rows.
    int side = std::min(inner.width, inner.height - label_h);
    draw_icon(img, look.icon, {inner.x + (inner.width - side) / 2, inner.y, side, side},
              look.icon_colour);
    text.draw_centred(img, look.label,
                      {inner.x, inner.y + inner.height - label_h, inner.width, label_h}, style);
    return;
  }
  // The icon takes a square as high as the inner area and the label gets the rest. With inner 200
  // by 60, a left icon covers 0 to 60 and the label 60 to 200; a right icon covers 140 to 200 and
  // the label 0 to 140. The inner area must therefore be wider than it is high.
  int side = inner.height;
  cv::Rect icon_box = look.icon_place == IconPlace::left
                          ? cv::Rect(inner.x, inner.y, side, side)
                          : cv::Rect(inner.x + inner.width - side, inner.y, side, side);
  cv::Rect label_box = look.icon_place == IconPlace::left
                           ? cv::Rect(inner.x + side, inner.y, inner.width - side, inner.height)
                           : cv::Rect(inner.x, inner.y, inner.width - side, inner.height);
  draw_icon(img, look.icon, icon_box, look.icon_colour);
  // Fitted to slightly less than the box, so the text does not touch the icon.
  fit(label_box.width - layout.px(4));
  text.draw_centred(img, look.label, label_box, style);
}

// An unknown name throws std::out_of_range from button_look() before anything is painted.
void draw_button(cv::Mat& img, cv::Rect r, const std::string& name, TextPainter& text,
                 const Layout& layout) {
  draw_button(img, r, button_look(name), text, layout);
}

}  // namespace devsim::game
