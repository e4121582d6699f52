/*
 * Carries out the scripted commands: saving a screenshot, cutting a template, recording drop
 * points and checking the needed templates. run_command picks one handler by kind, and each
 * handler writes its result to the given stream and returns the exit status. The shot, template
 * and check handlers start by capturing the screen through a bridge made for the configured
 * serial; recording points needs no device. Expected failures become a printed line and status 1,
 * while other exceptions travel on to the caller.
 */
#include "capture_tool/scripted_commands.h"

#include <exception>
#include <fstream>

#include <fmt/format.h>

#include "bot_engine_adb/png_text.h"
#include "bot_engine_adb/required_templates.h"
#include "capture_tool/crop_check.h"
#include "capture_tool/drop_point_store.h"
#include "capture_tool/needed_list.h"
#include "capture_tool/template_store.h"
#include "gui_adb/settings/settings_file.h"
#include "gui_adb/settings/stored_settings.h"
#include "platform/error_message.h"
#include "platform/plain_text.h"

namespace ravelin::capture {
namespace {

constexpr const char* DEFAULT_SERIAL = "127.0.0.1:5555";

struct Screen {
  std::unique_ptr<AdbBridge> bridge;
  cv::Mat frame;
};

// The current frame, or a line saying why there is none.
std::optional<Screen> capture_screen(const ToolDeps& deps, std::ostream& out) {
  // The serial is read outside the try block so that the failure line can name the address that
  // was tried.
  const std::string serial = configured_serial(deps.program_folder);
  try {
    Screen screen;
    screen.bridge = deps.make_bridge(serial);
    screen.frame = screen.bridge->screenshot();
    return screen;
  } catch (...) {
    out << fmt::format(
        "❌ Cihaza ulaşılamadı ({}; aranan adres {}) — BlueStacks'i aç, ADB'yi etkinleştir ve "
        "yeniden dene.\n",
        message_of(std::current_exception(), "bilinmeyen hata"), serial);
    return std::nullopt;
  }
}

// A subfolder marks a card, which takes the card threshold without a table lookup. A button uses
// its table entry, and a name not in the table gets the default.
double threshold_for(const ToolCommand& command) {
  if (!command.subfolder.empty()) return CARD_THRESHOLD;
  const auto entry = needed_template_named(command.name);
  return entry ? entry->threshold : DEFAULT_BUTTON_THRESHOLD;
}

int run_shot(const ToolCommand& command, const ToolDeps& deps, std::ostream& out) {
  // capture_screen has already printed the reason when it returns nothing, so the handlers add no
  // line of their own.
  const auto screen = capture_screen(deps, out);
  if (!screen) return 1;
  const cv::Size size = screen->frame.size();
  try {
    // Encoding comes before the file is opened, because opening truncates: if encoding throws, an
    // existing file keeps its contents.
    const std::string bytes = encode_template_png(screen->frame, size);
    std::ofstream file(command.file, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Buffered bytes may reach the disk only on close, so the stream is tested afterwards. A
    // failed open shows up in the same test.
    file.close();
    if (!file) throw std::runtime_error("dosya yazılamadı");
  } catch (...) {
    out << fmt::format("❌ Ekran görüntüsü kaydedilemedi: {} ({})\n",
                       settings::path_text(command.file),
                       message_of(std::current_exception(), "bilinmeyen hata"));
    return 1;
  }
  out << fmt::format("✅ Ekran görüntüsü kaydedildi: {} ({})\n", settings::path_text(command.file),
                     screen_size_text(size));
  return 0;
}

int run_template(const ToolCommand& command, const ToolDeps& deps, std::ostream& out) {
  const auto screen = capture_screen(deps, out);
  if (!screen) return 1;
  const cv::Size size = screen->frame.size();
  // score_crop relies on this check, since taking a region outside the frame throws in OpenCV.
  if (const auto problem = rect_problem(command.rect, size)) {
    out << "❌ Dikdörtgen kabul edilmedi: " << *problem << "\n";
    return 1;
  }
  const CropScores scores = score_crop(screen->frame, command.rect);
  const double threshold = threshold_for(command);
  out << fmt::format(
      "📐 {} {}x{} ({},{}): kendi yerinde skor {:.3f}, başka yerde en iyi {}, "
      "eşik {:.2f}\n",
      command.name, command.rect.width, command.rect.height, command.rect.x, command.rect.y,
      scores.own, scores.elsewhere ? fmt::format("{:.3f}", *scores.elsewhere) : "yok", threshold);
  // The sizes are collected before saving, so a template about to be replaced still counts with
  // its old size. The warnings inform only; the save goes ahead whatever they say.
  const CropContext context{threshold, size, recorded_template_sizes(deps.program_folder)};
  for (const std::string& line : crop_warnings(scores, command.rect, context)) out << line << "\n";

  const std::filesystem::path path =
      template_file(deps.program_folder, command.subfolder, command.name);
  try {
    // The crop is a view into the frame's pixels until clone gives it its own continuous copy. The
    // size passed along is that of the full frame, which is what later size comparisons need.
    const SavedTemplate saved =
        save_template(path, screen->frame(command.rect).clone(), size, command.replace);
    out << fmt::format("✅ Şablon kaydedildi: {} ({}x{}, {} ekrandan){}\n",
                       settings::path_text(saved.path), command.rect.width, command.rect.height,
                       screen_size_text(size),
                       saved.backup ? ", eski dosya " + settings::path_text(*saved.backup) : "");
    return 0;
  } catch (...) {
    out << "❌ Şablon kaydedilmedi: " << message_of(std::current_exception(), "bilinmeyen hata")
        << "\n";
    return 1;
  }
}

int run_points(const ToolCommand& command, const ToolDeps& deps, std::ostream& out) {
  const std::filesystem::path config = settings::config_path_in(deps.program_folder);
  try {
    // Parsing finishes before the settings file is opened, so a bad pair changes nothing on disk.
    const std::vector<settings::DropPoint> points = parse_point_list(command.points);
    save_drop_points(config, points);
    out << fmt::format("✅ {} bırakma noktası kaydedildi: {}\n", points.size(),
                       settings::path_text(config));
    return 0;
  } catch (const PointListError& e) {
    out << "❌ Noktalar kabul edilmedi: " << e.what() << "\n";
  } catch (const settings::SettingsFileError& e) {
    out << "❌ Ayar dosyası kullanılamıyor, dokunulmadı: " << e.what() << "\n";
  }
  return 1;
}

int run_check(const ToolDeps& deps, std::ostream& out) {
  const auto screen = capture_screen(deps, out);
  // A failed capture does not end the check: an empty frame still lets missing and unreadable
  // files be reported.
  const cv::Mat frame = screen ? screen->frame : cv::Mat();
  const std::vector<ItemReport> reports =
      report_items(deps.program_folder, needed_items(deps.program_folder), frame);
  const CheckText text = check_text(reports, frame.size());
  for (const std::string& line : text.lines) out << line << "\n";
  // Without a device the status is 1 even when every file is present, because nothing could be
  // compared.
  return text.ok && screen ? 0 : 1;
}

}  // namespace

std::string configured_serial(const std::filesystem::path& program_folder) {
  try {
    const auto object = settings::read_settings_object(settings::config_path_in(program_folder));
    // The key is looked up before at(), which throws on an absent one. A value that is not a
    // string, or is blank after trimming, falls through to the default.
    if (object && object->contains(settings::KEY_SERIAL)) {
      const settings::Json& value = object->at(std::string(settings::KEY_SERIAL));
      if (value.is_string()) {
        const std::string serial(trim(value.get<std::string>()));
        if (!serial.empty()) return serial;
      }
    }
  } catch (const settings::SettingsFileError&) {
    // The device is still reachable at the default address; saving reports the file's fault.
  }
  return DEFAULT_SERIAL;
}

int run_command(const ToolCommand& command, const ToolDeps& deps, std::ostream& out) {
  switch (command.kind) {
    case CommandKind::shot:
      return run_shot(command, deps, out);
    case CommandKind::template_cut:
      return run_template(command, deps, out);
    case CommandKind::points:
      return run_points(command, deps, out);
    case CommandKind::check:
      return run_check(deps, out);
  }
  // Reached only when the kind holds a value outside the four cases.
  return 1;
}

}  // namespace ravelin::capture
