// panel_screenshots OUTPUT_FOLDER [PROGRAM_FOLDER]
// Renders the control panel (offscreen or under Xvfb) and writes tab-1.png, tab-2.png,
// tab-3.png and popup.png. Without a program folder, a temporary one with sample unit
// templates and settings is used.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>

#include "gui_adb/panel/multiselect_popup.h"
#include "gui_adb/panel/panel_style.h"
#include "gui_adb/panel/ravelin_adb_gui.h"

namespace {

// Shows a real control panel on the given program folder, or on a temporary one filled with
// samples, and saves pictures of its tabs and of the troop popup. After each change of tab, log or
// search text the event loop runs before the picture is taken, so that it shows the finished
// layout. A picture that cannot be written turns the exit status to 1, but the remaining ones are
// still attempted.
void touch(const std::filesystem::path& path) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary).put('\0');
}

// Each template is a file of one zero byte, so the samples supply names but no readable image.
void fill_sample_folder(const std::filesystem::path& folder) {
  const auto images = folder / "images_adb";
  for (const char* name : {"barbar", "okcu", "dev", "goblin", "duvar_kirici", "balon", "buyucu",
                           "sifaci", "ejderha", "pekka", "madenci", "elektro_ejderha", "yeti"}) {
    touch(images / "askerler" / (std::string(name) + ".png"));
  }
  for (const char* name : {"barbar_kral", "okcu_kralice", "buyuk_muhafiz", "kraliyet_sampiyonu"}) {
    touch(images / "kahramanlar" / (std::string(name) + ".png"));
  }
  for (const char* name : {"ofke", "sifa", "yildirim", "zehir"}) {
    touch(images / "buyuler" / (std::string(name) + ".png"));
  }
  // The folder needs no creating here, since making the template folders already created it.
  std::ofstream(folder / "config_adb.json")
      << R"({"deploy_points": [[100, 200]], "selected_spells": ["ofke", "yildirim"]})";
}

void settle() {
  // Handling one event can post another, such as a repaint after a layout change, so a single pass
  // may not be enough.
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

bool save(QWidget* widget, const std::filesystem::path& path) {
  if (widget->grab().save(QString::fromStdString(path.string()), "PNG")) {
    std::printf("%s\n", path.string().c_str());
    return true;
  }
  std::fprintf(stderr, "could not write %s\n", path.string().c_str());
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: panel_screenshots OUTPUT_FOLDER [PROGRAM_FOLDER]\n");
    return 2;
  }
  QApplication app(argc, argv);
  ravelin::gui::apply_dark_appearance(app);

  const std::filesystem::path output = argv[1];
  std::filesystem::create_directories(output);
  // Removes its folder when destroyed. It is declared before the panel, so the folder outlasts the
  // panel that uses it.
  QTemporaryDir sample;
  std::filesystem::path folder;
  if (argc >= 3) {
    folder = argv[2];
  } else {
    folder = sample.path().toStdString();
    fill_sample_folder(folder);
  }

  ravelin::gui::PanelDeps deps;
  deps.program_folder = folder;
  ravelin::gui::RavelinAdbGUI panel(std::move(deps));
  panel.root->show();
  settle();
  panel.log("🤖 Ravelin hazır.");
  panel.log(
      "⚠️ Örnek bir uyarı satırı, uzun olduğu için kutunun genişliğinde kelime "
      "sınırından "
      "bölünerek bir sonraki satıra geçer.");
  settle();

  bool ok = true;
  for (int tab = 0; tab < panel.tabview->count(); ++tab) {
    panel.tabview->setCurrentIndex(tab);
    settle();
    // The save stands left of &&, so an earlier failure does not skip it.
    ok = save(panel.root.get(), output / ("tab-" + std::to_string(tab + 1) + ".png")) && ok;
  }

  // Index 1 is the tab saved as tab-2.png, and it holds the troop chooser clicked next.
  panel.tabview->setCurrentIndex(1);
  panel.root->findChild<QPushButton*>(QStringLiteral("choose_askerler"))->click();
  settle();
  if (auto* popup = panel.open_popup()) {
    popup->search_entry()->setText(QStringLiteral("e"));
    settle();
    ok = save(popup, output / "popup.png") && ok;
    popup->close();
  } else {
    // No popup means popup.png was not written, which counts as a failure.
    ok = false;
  }
  return ok ? 0 : 1;
}
