/*
 * Paints a battle report into an image in memory and saves it as a PNG. A title and a summary line
 * stand above two charts that share draw_chart: loot as three stacked series, battles as one. Both
 * charts read the report's hour list, each series picking its figure through a small function, so
 * the drawing code knows nothing of loot or battles. A Qt application must exist before any text
 * is drawn, and the painter must be finished before the image is saved.
 */
#include "gui_adb/report_picture/report_picture.h"

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>

#include <QColor>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QString>

namespace ravelin::report_picture {
namespace {

const QColor BACKGROUND(0x1e, 0x1e, 0x2e);
const QColor PANEL(0x2a, 0x2a, 0x3c);
const QColor TEXT(0xe8, 0xe8, 0xf0);
const QColor MUTED(0x9a, 0x9a, 0xb0);
const QColor GOLD(0xf5, 0xc5, 0x18);
const QColor ELIXIR(0xd9, 0x46, 0xef);
const QColor DARK(0x6b, 0x72, 0x80);
const QColor BATTLES(0x38, 0xbd, 0xf8);

QString text_of(const std::string& utf8) {
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

// Works from the right, so an inserted comma does not shift the places still to come: 1234567
// becomes 1234,567 at place 4 and then 1,234,567 at place 1. It counts characters, so the value
// must be 0 or more.
QString thousands(std::int64_t value) {
  QString digits = QString::number(value);
  for (auto i = digits.size() - 3; i > 0; i -= 3) digits.insert(i, QLatin1Char(','));
  return digits;
}

// One layer of the bars. The order of the series is the stacking order from the bottom up and the
// legend's order from left to right.
struct Series {
  QColor colour;
  QString name;
  std::function<double(const run_control::HourFigures&)> value;
};

// Stacked bars, one per hour, in `area`, with the largest hour's value written at the top.
void draw_chart(QPainter& p, const QRect& area, const QString& title,
                const std::vector<run_control::HourFigures>& hours,
                const std::vector<Series>& series) {
  p.fillRect(area, PANEL);
  p.setPen(TEXT);
  QFont font = p.font();
  font.setPixelSize(18);
  font.setBold(true);
  p.setFont(font);
  p.drawText(area.adjusted(16, 8, -16, 0), Qt::AlignLeft | Qt::AlignTop, title);

  font.setBold(false);
  font.setPixelSize(14);
  p.setFont(font);
  int legend_x = area.right() - 16;
  // The legend grows leftwards from the right edge, so the series are walked backwards to read in
  // their own order. An entry is a 12 pixel square, a gap of 6 and the name, with 16 pixels
  // between entries.
  for (auto it = series.rbegin(); it != series.rend(); ++it) {
    const int w = p.fontMetrics().horizontalAdvance(it->name);
    legend_x -= w;
    p.setPen(TEXT);
    p.drawText(QPoint(legend_x, area.top() + 24), it->name);
    legend_x -= 18;
    p.fillRect(QRect(legend_x, area.top() + 12, 12, 12), it->colour);
    legend_x -= 16;
  }

  // The margins hold the text: 110 on the left for the 102 pixel wide axis values, 40 above for
  // title and legend, 34 below for the hour labels.
  const QRect plot = area.adjusted(110, 40, -16, -34);
  // The scale comes from the largest stacked sum, not the largest single series, so the tallest
  // stack fits the plot.
  double top = 0;
  for (const auto& h : hours) {
    double sum = 0;
    for (const auto& s : series) sum += s.value(h);
    top = std::max(top, sum);
  }
  p.setPen(MUTED);
  p.drawLine(plot.bottomLeft(), plot.bottomRight());
  p.drawLine(plot.bottomLeft(), plot.topLeft());
  p.drawText(QRect(area.left(), plot.top() - 8, 102, 16), Qt::AlignRight | Qt::AlignVCenter,
             thousands(static_cast<std::int64_t>(top)));
  p.drawText(QRect(area.left(), plot.bottom() - 8, 102, 16), Qt::AlignRight | Qt::AlignVCenter,
             QStringLiteral("0"));
  // The axes are drawn even without data; leaving here avoids dividing by zero hours or by a zero
  // top.
  if (hours.empty() || top <= 0) return;

  // In the report's charts the plot is 1026 pixels wide. With 24 hours a slot is 42.75, a bar 29,
  // and 90 / 42.75 gives 2 + 1, so one hour in three is labelled and the labels keep at least 90
  // pixels between them.
  const double slot = static_cast<double>(plot.width()) / static_cast<double>(hours.size());
  const int bar = std::max(1, static_cast<int>(slot * 0.7));
  const auto label_every = std::max<std::size_t>(1, static_cast<std::size_t>(90.0 / slot) + 1);
  for (std::size_t i = 0; i < hours.size(); ++i) {
    const int x = plot.left() + static_cast<int>(slot * static_cast<double>(i) + (slot - bar) / 2);
    int y = plot.bottom();
    for (const auto& s : series) {
      // Heights are cut to whole pixels, so a stack may end slightly low but does not rise above
      // the plot. Each piece starts where the one below it ended.
      const int h = static_cast<int>(s.value(hours[i]) / top * plot.height());
      p.fillRect(QRect(x, y - h, bar, h), s.colour);
      y -= h;
    }
    if (i % label_every == 0) {
      p.setPen(MUTED);
      // The box reaches 40 pixels past the bar on both sides, which centres a label wider than its
      // bar.
      p.drawText(QRect(x - 40, plot.bottom() + 6, bar + 80, 20), Qt::AlignHCenter | Qt::AlignTop,
                 text_of(hours[i].label));
    }
  }
}

}  // namespace

void write_report_png(const run_control::BattleReport& report, const std::filesystem::path& file) {
  // Stays empty when the program already has an application; otherwise it lives until the picture
  // is saved.
  std::unique_ptr<QGuiApplication> own;
  if (QGuiApplication::instance() == nullptr) {
    // A platform chosen in the environment wins over the off-screen one.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Static because Qt keeps referring to argc and argv for as long as the application lives.
    static int argc = 1;
    static char name[] = "ravelin-report";
    static char* argv[] = {name, nullptr};
    own = std::make_unique<QGuiApplication>(argc, argv);
  }

  QImage image(PICTURE_WIDTH, PICTURE_HEIGHT, QImage::Format_RGB32);
  image.fill(BACKGROUND);
  {
    // The inner block ends the painter before the image is saved.
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QFont font = p.font();
    font.setPixelSize(24);
    font.setBold(true);
    p.setFont(font);
    p.setPen(TEXT);
    QString title = QStringLiteral("Ravelin — savaş geçmişi");
    if (report.since) title += QStringLiteral(" (%1 ve sonrası)").arg(text_of(*report.since));
    p.drawText(QRect(24, 14, PICTURE_WIDTH - 48, 32), Qt::AlignLeft | Qt::AlignVCenter, title);
    font.setPixelSize(16);
    font.setBold(false);
    p.setFont(font);
    p.setPen(MUTED);
    const double hours = report.running_seconds / 3600.0;
    const QString summary =
        hours > 0 ? QStringLiteral("%1 savaş · %2 altın · %3 iksir · %4 karanlık · saatte %5 savaş")
                        .arg(report.battles)
                        .arg(thousands(report.loot.gold), thousands(report.loot.elixir),
                             thousands(report.loot.dark))
                        .arg(static_cast<double>(report.battles) / hours, 0, 'f', 1)
                  : QStringLiteral("kayıtlı savaş yok");
    p.drawText(QRect(24, 48, PICTURE_WIDTH - 48, 24), Qt::AlignLeft | Qt::AlignVCenter, summary);

    // (720 - 100 - 24) / 2 = 298: the first chart covers 84 to 382, the second 406 to 704, leaving
    // 16 pixels at the bottom.
    const int chart_height = (PICTURE_HEIGHT - 100 - 24) / 2;
    draw_chart(
        p, QRect(24, 84, PICTURE_WIDTH - 48, chart_height), QStringLiteral("Saat başına ganimet"),
        report.hours,
        {{GOLD, QStringLiteral("altın"),
          [](const run_control::HourFigures& h) { return static_cast<double>(h.loot.gold); }},
         {ELIXIR, QStringLiteral("iksir"),
          [](const run_control::HourFigures& h) { return static_cast<double>(h.loot.elixir); }},
         {DARK, QStringLiteral("karanlık"),
          [](const run_control::HourFigures& h) { return static_cast<double>(h.loot.dark); }}});
    draw_chart(p, QRect(24, 84 + chart_height + 24, PICTURE_WIDTH - 48, chart_height),
               QStringLiteral("Saat başına savaş"), report.hours,
               {{BATTLES, QStringLiteral("savaş"), [](const run_control::HourFigures& h) {
                   return static_cast<double>(h.battles);
                 }}});
  }
  // Goes through UTF-8 so that a non-ASCII path reaches Qt intact whatever the platform's own path
  // encoding. The format is named, so the file's extension does not decide it.
  const std::u8string name = file.u8string();
  if (!image.save(QString::fromUtf8(reinterpret_cast<const char*>(name.data()),
                                    static_cast<qsizetype>(name.size())),
                  "PNG"))
    throw std::runtime_error("cannot write the picture " + file.string());
}

}  // namespace ravelin::report_picture
