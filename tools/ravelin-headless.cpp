// The bot without its window: one run from the settings file, the log on standard output and
// the stats record as the last line; or, with --check, the setup check; or, with --report, the
// battle history's report.
#include <cstdio>
#include <exception>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

#include "adb_bridge/host_client.h"
#include "adb_bridge/touch_probe.h"
#include "bot_engine_adb/screen/ocr.h"
#include "bot_engine_adb/screen/single_thread_ocr.h"
#include "gui_adb/report_picture/report_picture.h"
#include "gui_adb/run_control/battle_history.h"
#include "gui_adb/run_control/battle_report.h"
#include "gui_adb/run_control/disk_log.h"
#include "gui_adb/run_control/headless_options.h"
#include "gui_adb/run_control/headless_run.h"
#include "gui_adb/run_control/log_lines.h"
#include "gui_adb/run_control/setup_check.h"
#include "gui_adb/run_control/stop_signal.h"
#include "platform/process.h"

namespace {

using namespace ravelin;
using namespace ravelin::run_control;

// Exit status for a malformed command line, kept apart from the 1 that a failed check or a caught
// exception gives.
constexpr int USAGE_STATUS = 2;

// Starts no HeadlessRun: it fills the check's inputs from the same server and folder a run would
// get, writes one line per check result, and returns 0 only when all_passed accepts the whole
// list.
int run_check(const HeadlessOptions& options, const std::filesystem::path& folder,
              LineWriter& out) {
  RunEnvironment environment;
  environment.server = options.server;
  environment.program_folder = folder;
  const RunContext context(environment);
  SetupCheckInputs inputs;
  inputs.program_folder = folder;
  inputs.server = options.server;
  // The lambda keeps its own copy of the server settings, so it does not depend on how long
  // options lives.
  inputs.make_client = [server = options.server] {
    return make_host_client(server.host, server.port);
  };
  inputs.make_bridge = context.bridge_factory();
  inputs.ocr = default_ocr();
  inputs.describe_tap_path = [server = options.server](const std::string& serial) {
    return probe_tap_path(server.host, server.port, serial).description;
  };
  const std::vector<CheckLine> lines = run_setup_check(inputs);
  for (const CheckLine& line : lines) out.write(line.text);
  return all_passed(lines) ? 0 : 1;
}

// Needs neither text reading nor the disk log, and reads the same battles file under the logs
// folder that run_bot hands to its BattleHistory. Exceptions are left to main, which turns them
// into status 1.
int run_report(const HeadlessOptions& options) {
  const std::filesystem::path folder =
      options.folder ? *options.folder : platform::program_folder();
  const BattleReport report =
      make_battle_report(read_battle_history(folder / LOGS_FOLDER / BATTLES_FILE), options.since);
  std::cout << report_text(report);
  // Written after the text, so a picture that cannot be saved does not cost the user the printed
  // report.
  if (options.png) report_picture::write_report_png(report, *options.png);
  return 0;
}

int run_bot(const HeadlessOptions& options, const std::filesystem::path& folder, LineWriter& out) {
  RunEnvironment environment;
  environment.server = options.server;
  environment.time_scale = options.time_scale;
  environment.program_folder = folder;
  environment.measured_plans = true;
  environment.battle_history = std::make_shared<BattleHistory>(folder / LOGS_FOLDER / BATTLES_FILE);
  HeadlessRun run(std::move(environment), options.battles, out.callback());
  // The callback holds a reference to run, so the watcher must be declared after it: locals are
  // destroyed in reverse order, and the watcher is gone before run is.
  const StopSignalWatcher watcher([&run] { run.request_stop(); });
  return run.run();
}

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
  // The output holds characters beyond ASCII, such as the cross mark in the error line below,
  // which the Windows console shows correctly only under the UTF-8 code page.
  SetConsoleOutputCP(CP_UTF8);
#endif
  HeadlessOptions options;
  try {
    options = parse_headless_options(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const HeadlessUsageError& e) {
    std::cerr << "ravelin-headless: " << e.what() << "\n" << headless_usage();
    return USAGE_STATUS;
  }
  if (options.help) {
    std::cout << headless_usage();
    return 0;
  }
  // Answered before the OCR setup and the log exist, hence its own catch that writes to standard
  // error.
  if (options.report) {
    try {
      return run_report(options);
    } catch (const std::exception& e) {
      std::cerr << "ravelin-headless: " << e.what() << "\n";
      return 1;
    }
  }
  // Both the run and the check read text; OpenMP's threads would cost more than they bring.
  ravelin::ensure_single_thread_ocr(argc, argv);
  // Declared outside the try block so that the catch can still write through it, even when opening
  // the disk log is what failed.
  LineWriter out(std::cout);
  try {
    const std::filesystem::path folder =
        options.folder ? *options.folder : platform::program_folder();
    out.keep_on_disk(std::make_shared<DiskLog>(DiskLogOptions{.folder = folder / LOGS_FOLDER}));
    return options.check ? run_check(options, folder, out) : run_bot(options, folder, out);
  } catch (const std::exception& e) {
    out.write(std::string("❌ Hata: ") + e.what());
    return 1;
  }
}
