// capture_screenshots PROGRAM_FOLDER ADB_SERVER OUTPUT_FOLDER
// Opens the capture tool's two views on the device of the program folder's settings file and
// writes capture-points.png (a few drop points placed) and capture-templates.png (a rectangle
// drawn over the home screen's attack button, found by the folder's own saldir_ana template,
// with the needed-template list), for the README.
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include <QApplication>
#include <QEventLoop>
#include <QMouseEvent>
#include <QPixmap>
#include <QTimer>

#include "bot_engine_adb/template_catalogue.h"
#include "capture_tool/window/capture_window.h"
#include "capture_tool/window/screen_view.h"
#include "gui_adb/panel/panel_style.h"
#include "gui_adb/run_control/run_environment.h"

namespace {

void send(ravelin::capture::ScreenView& view, QEvent::Type type, cv::Point device,
          Qt::MouseButton button) {
  const QPointF at = view.to_widget(device);
  QMouseEvent event(type, at, view.mapToGlobal(at), button,
                    type == QEvent::MouseButtonRelease ? Qt::NoButton : button, Qt::NoModifier);
  QApplication::sendEvent(&view, &event);
}

// The window fetches frames and scores in the background: runs the event loop until `done`.
template <typename Signal>
bool wait_for(ravelin::capture::CaptureWindow& window, Signal signal,
              const std::function<bool()>& done) {
  QEventLoop loop;
  QObject::connect(&window, signal, &loop, [&] {
    if (done()) loop.quit();
  });
  QTimer::singleShot(60'000, &loop, &QEventLoop::quit);
  if (!done()) loop.exec();
  return done();
}

bool wait_for_frame(ravelin::capture::CaptureWindow& window) {
  return wait_for(window, &ravelin::capture::CaptureWindow::refreshed,
                  [&] { return !window.refreshing(); }) &&
         !window.screen_view()->frame().empty();
}

bool wait_for_scores(ravelin::capture::CaptureWindow& window) {
  return wait_for(window, &ravelin::capture::CaptureWindow::scored,
                  [&] { return !window.scoring(); });
}

bool grab(QWidget& window, const std::filesystem::path& file) {
  QApplication::processEvents();
  return window.grab().save(QString::fromStdString(file.string()), "PNG");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: capture_screenshots PROGRAM_FOLDER ADB_SERVER OUTPUT_FOLDER\n");
    return 2;
  }
  QApplication app(argc, argv);
  ravelin::gui::apply_dark_appearance(app);
  using namespace ravelin;
  run_control::RunEnvironment environment;
  environment.program_folder = argv[1];
  const auto server = run_control::parse_server_address(argv[2]);
  if (!server) return 2;
  environment.server = *server;
  const run_control::RunContext context(environment);
  const capture::ToolDeps deps{environment.program_folder, context.bridge_factory()};
  const std::filesystem::path out = argv[3];

  capture::CaptureWindow points(deps, {capture::WindowMode::Kind::points, "", ""}, nullptr);
  points.show();
  points.refresh_timer().stop();
  if (!wait_for_frame(points)) return 1;
  capture::ScreenView& view = *points.screen_view();
  for (const cv::Point p :
       {cv::Point(300, 250), cv::Point(520, 160), cv::Point(1080, 160), cv::Point(1300, 250)}) {
    send(view, QEvent::MouseButtonPress, p, Qt::LeftButton);
    send(view, QEvent::MouseButtonRelease, p, Qt::LeftButton);
  }
  if (!grab(points, out / "capture-points.png")) return 1;
  points.hide();

  capture::CaptureWindow cut(deps, {capture::WindowMode::Kind::template_cut, "saldir_ana", ""},
                             nullptr);
  cut.show();
  cut.refresh_timer().stop();
  if (!wait_for_frame(cut)) return 1;
  capture::ScreenView& screen = *cut.screen_view();
  const cv::Mat frame = screen.frame();
  // A rectangle over the home screen's attack button, where its template in the folder sits.
  const cv::Mat button =
      read_template(TemplateFolders(environment.program_folder).IMAGES_DIR / "saldir_ana.png");
  if (frame.empty() || button.empty()) return 1;
  const TemplateHit hit = locate_template(frame, button);
  const cv::Point from = hit.centre - cv::Point(button.cols / 2, button.rows / 2);
  const cv::Point to = from + cv::Point(button.cols - 1, button.rows - 1);
  send(screen, QEvent::MouseButtonPress, from, Qt::LeftButton);
  send(screen, QEvent::MouseMove, to, Qt::LeftButton);
  send(screen, QEvent::MouseButtonRelease, to, Qt::LeftButton);
  if (!wait_for_scores(cut)) return 1;
  return grab(cut, out / "capture-templates.png") ? 0 : 1;
}
