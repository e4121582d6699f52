/*
 * Turns the command line into either a single subcommand or a simulated device that runs until it
 * is told to exit. run_device() builds the event log, app, device, servers and scenario in the
 * order they depend on each other, starts them, and then keeps the main thread waiting. A signal,
 * a control command or a scenario step ends that wait through the shared Lifecycle. Bad usage
 * gives status 2 and other exceptions caught here give 1.
 */
#include "devsim/devsim_main.h"

#include <csignal>
#include <cstdio>
#include <memory>
#include <random>

#include "devsim/app_factory.h"
#include "devsim/control_commands.h"
#include "devsim/control_server.h"
#include "devsim/device.h"
#include "devsim/device_server.h"
#include "devsim/lifecycle.h"
#include "devsim/scenario.h"
#include "devsim/subcommands.h"

namespace devsim {
namespace {

std::uint64_t random_seed() {
  std::random_device source;
  // Each draw yields an unsigned int: one fills the high 32 bits, the other the low 32.
  return (static_cast<std::uint64_t>(source()) << 32) | source();
}

// Signals are taken by sigtimedwait on the main thread; every other thread inherits the mask.
sigset_t block_exit_signals() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  // With SIGPIPE ignored, writing to a connection the peer has closed returns an error instead of
  // ending the process.
  std::signal(SIGPIPE, SIG_IGN);
  return signals;
}

void wait_for_exit(Lifecycle& lifecycle, const sigset_t& signals) {
  const timespec poll_interval{0, 100'000'000};
  while (!lifecycle.exit_requested()) {
    // sigtimedwait returns the signal's number, or -1 when the 100 ms pass. The short timeout is
    // what lets the loop notice an exit requested by another thread, about 100 ms later at worst.
    if (sigtimedwait(&signals, nullptr, &poll_interval) > 0) lifecycle.request_exit();
  }
}

int run_subcommand(const std::string& name, const std::vector<std::string>& args) {
  const Subcommand* subcommand = find_subcommand(name);
  if (!subcommand) {
    std::fprintf(stderr, "ravelin-devsim: unknown subcommand \"%s\" (see --help)\n", name.c_str());
    return 2;
  }
  try {
    return (*subcommand)(args);
  } catch (const UsageError& error) {
    std::fprintf(stderr, "ravelin-devsim %s: %s\nusage: ravelin-devsim %s\n", name.c_str(),
                 error.what(), subcommand_usage(name).c_str());
    return 2;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "ravelin-devsim %s: %s\n", name.c_str(), error.what());
    return 1;
  }
}

}  // namespace

int devsim_main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  // A first argument without a leading dash is a subcommand: "frame out.png" runs "frame" with
  // {"out.png"}. An empty command line, or one that begins with an option, goes on to the device
  // options.
  if (!args.empty() && !args[0].starts_with("-")) {
    return run_subcommand(args[0], std::vector<std::string>(args.begin() + 1, args.end()));
  }
  DeviceOptions options;
  try {
    options = parse_device_options(args);
  } catch (const UsageError& error) {
    std::fprintf(stderr, "ravelin-devsim: %s\n\n%s", error.what(), device_usage().c_str());
    return 2;
  }
  if (options.help) {
    std::fputs(device_usage().c_str(), stdout);
    return 0;
  }
  try {
    return run_device(options);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "ravelin-devsim: %s\n", error.what());
    return 1;
  }
}

int run_device(const DeviceOptions& options) {
  // This has to come before any thread is created, since a thread takes its mask from its creator
  // and an unmasked one could receive SIGINT or SIGTERM itself.
  const sigset_t signals = block_exit_signals();
  // Read before anything listens, so a bad file fails the start and not a later moment.
  std::vector<ScenarioStep> steps;
  if (!options.scenario_path.empty()) steps = load_scenario(options.scenario_path);

  // The locals are destroyed in reverse order, so each one may keep references to those above it.
  // Moving a declaration up can leave such a reference dangling at exit.
  EventLog events(options.events_path);
  AppOptions app_options;
  app_options.name = options.app.empty() ? default_app_name() : options.app;
  app_options.width = options.size.width;
  app_options.height = options.size.height;
  // The test is whether a seed was given, so an explicit 0 is kept and not replaced by a random
  // one.
  app_options.seed = options.seed ? *options.seed : random_seed();
  app_options.speed = options.speed;
  app_options.events = &events;
  app_options.settings = options.app_settings;
  std::unique_ptr<SimApp> app = make_app(app_options);

  Device device(options.size.width, options.size.height, *app, events);
  device.boot_for(options.boot_seconds);
  device.touch().configure(options.touch);
  device.set_timing(options.speed, options.input_cost_ms);
  // The port is opened here, before start(), so server.port() below already gives the real number.
  DeviceServer server(device, options.port);
  ControlCommands commands(device, server);
  Lifecycle lifecycle;

  std::unique_ptr<ControlServer> control;
  if (options.control_port) {
    control = std::make_unique<ControlServer>(
        *options.control_port,
        [&](std::string_view line) { return commands.execute(line, "control"); },
        [&] { lifecycle.request_exit(); });
  }
  // A failed command is only reported. The callback returns false just when a command asks for the
  // exit.
  ScenarioRunner scenario(std::move(steps), [&](const ScenarioStep& step) {
    ControlResult result = commands.execute(step.command, "scenario");
    if (!result.ok) {
      std::fprintf(stderr, "ravelin-devsim: scenario line %d: %s\n", step.line_number,
                   result.error.c_str());
    }
    if (result.exit_requested) lifecycle.request_exit();
    return !result.exit_requested;
  });

  // Emitted before server.start(), so "start" precedes the "listen" event that start() writes.
  events.emit("start", {{"port", server.port()},
                        {"control_port", control ? nlohmann::json(control->port()) : nullptr},
                        {"width", options.size.width},
                        {"height", options.size.height},
                        {"app", app_options.name},
                        {"seed", app_options.seed},
                        {"speed", options.speed},
                        {"boot", options.boot_seconds},
                        {"touch",
                         {{"node", device.touch().path()},
                          {"type", options.touch.type_b ? "b" : "a"},
                          {"writable", options.touch.writable},
                          {"rotation", options.touch.rotation}}},
                        {"input_cost_ms", options.input_cost_ms}});
  server.start();
  if (control) control->start();
  scenario.start();
  std::printf("ravelin-devsim: %s on 127.0.0.1:%u", app_options.name.c_str(), server.port());
  if (control) std::printf(", control on 127.0.0.1:%u", control->port());
  std::printf(", %dx%d, seed %llu\n", options.size.width, options.size.height,
              static_cast<unsigned long long>(app_options.seed));
  // Output to a pipe is buffered in full, so without the flush a program waiting for this line
  // would not see it while the device runs.
  std::fflush(stdout);

  wait_for_exit(lifecycle, signals);
  events.emit("exit");
  // The scenario and the control server execute commands that use the device server, so they stop
  // before it does.
  scenario.stop();
  if (control) control->stop();
  server.stop();
  return 0;
}

}  // namespace devsim
