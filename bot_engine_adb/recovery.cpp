/*
 * Gets a working link to the emulator and a running game, waiting between tries for slow starts.
 * The first connection builds new bridges until one answers, while later recovery reconnects the
 * bridge the engine already holds. Both launch the player only when it is not running. The game
 * check builds on this: it restores the device link first, then looks for the game's process and
 * starts it if needed.
 */
#include "bot_engine_adb/recovery.h"

#include <exception>
#include <stdexcept>
#include <string>

#include "bot_engine_adb/ravelin_adb.h"
#include "platform/error_message.h"
#include "platform/plain_text.h"

namespace ravelin {
namespace {

constexpr Seconds CONNECT_TRY_PAUSE{10.0};
constexpr int RESTART_TRIES = 18;
constexpr Seconds AFTER_BOOT_PAUSE{5.0};
constexpr Seconds BOOT_POLL_PAUSE{3.0};
constexpr int GAME_LAUNCH_TRIES = 5;
constexpr Seconds AFTER_LAUNCH_PAUSE{12.0};
constexpr Seconds GAME_LOAD_PAUSE{8.0};

// The lambda holds its own shared pointers, so the factory can outlive the caller's references to
// the clock and random source.
BridgeFactory default_bridge_factory(const std::shared_ptr<Clock>& clock,
                                     const std::shared_ptr<Random>& random) {
  return [clock, random](const std::string& serial) {
    return std::make_unique<AdbBridge>(serial, "127.0.0.1", 5037, BridgeDeps{clock, random});
  };
}

// A factory that hands back nothing has failed as surely as one that throws.
std::unique_ptr<AdbBridge> build_bridge(const BridgeFactory& make_bridge,
                                        const std::string& serial) {
  std::unique_ptr<AdbBridge> bridge = make_bridge(serial);
  if (!bridge) throw std::runtime_error("no bridge for " + serial);
  return bridge;
}

}  // namespace

// Tries once at once, then up to boot_attempts times with a pause before each. An error from
// launching the player is not caught here and reaches the caller.
std::unique_ptr<AdbBridge> connect_with_recovery(const std::string& serial, const LogCallback& log,
                                                 int boot_attempts, const RecoveryDeps& deps) {
  const std::shared_ptr<Clock> clock = deps.clock ? deps.clock : system_clock();
  const BridgeFactory make_bridge =
      deps.make_bridge ? deps.make_bridge : default_bridge_factory(clock, nullptr);

  // Any exception type counts as "no device yet", so the first failure leads to the emulator check
  // instead of ending the start.
  try {
    return build_bridge(make_bridge, serial);
  } catch (...) {
    log("⚠️ ADB cihazı bulunamadı (" + message_of(std::current_exception()) +
        "), BlueStacks kontrol ediliyor...");
  }

  if (deps.emulator.is_running()) {
    log("ℹ️ BlueStacks çalışıyor ama ADB henüz hazır değil, bekleniyor...");
  } else {
    log("♻️ BlueStacks kapalı, başlatılıyor...");
    deps.emulator.start();
  }

  // Sleeping comes before the try because a connection has just failed. With 18 attempts the
  // pauses alone add up to 180 s before giving up.
  for (int attempt = 1; attempt <= boot_attempts; ++attempt) {
    clock->sleep_for(CONNECT_TRY_PAUSE);
    try {
      std::unique_ptr<AdbBridge> bridge = build_bridge(make_bridge, serial);
      log("✅ ADB bağlantısı kuruldu.");
      return bridge;
    } catch (...) {
      // Only the first failure's reason is shown; later ones are just counted.
      log("⏳ BlueStacks/ADB açılması bekleniyor... (" + std::to_string(attempt) + "/" +
          std::to_string(boot_attempts) + ")");
    }
  }
  throw std::runtime_error(BOOT_TIMEOUT_MESSAGE);
}

// Runs during construction, so it logs through the given callback and hands over the engine's own
// clock and emulator control.
std::unique_ptr<AdbBridge> RavelinAdb::_connect_without_bridge(const std::string& serial,
                                                               const LogCallback& log_callback,
                                                               const BridgeFactory& make_bridge) {
  RecoveryDeps deps;
  deps.make_bridge = make_bridge ? make_bridge : default_bridge_factory(clock_, random_);
  deps.emulator = emulator_;
  deps.clock = clock_;
  return connect_with_recovery(serial, log_callback, 18, deps);
}

bool RavelinAdb::restart_bluestacks_now() {
  log("🔁 Manuel BlueStacks yeniden başlatma tetiklendi...");
  return restart_bluestacks_and_wait();
}

bool RavelinAdb::restart_bluestacks_and_wait() {
  // The player is never stopped here: only launched when it is gone.
  if (emulator_.is_running()) {
    log("ℹ️ BlueStacks çalışıyor görünüyor ama ADB yanıt vermiyor, biraz "
        "bekleniyor...");
  } else {
    log("♻️ BlueStacks kapanmış, yeniden başlatılıyor...");
    emulator_.start();
  }
  for (int attempt = 1; attempt <= RESTART_TRIES; ++attempt) {
    clock_->sleep_for(CONNECT_TRY_PAUSE);
    // The existing bridge object is reused, so the engine's pointer to it stays the same across a
    // restart.
    if (bridge->_reconnect()) {
      log("✅ ADB portu ayağa kalktı, Android'in açılması bekleniyor...");
      // The result is not needed, as this returns true even on a timeout; ADB can answer before
      // Android has finished booting.
      _wait_android_boot_completed();
      clock_->sleep_for(AFTER_BOOT_PAUSE);
      return true;
    }
    log("⏳ BlueStacks açılması bekleniyor... (" + std::to_string(attempt) + "/" +
        std::to_string(RESTART_TRIES) + ")");
  }
  log("❌ BlueStacks belirlenen sürede açılamadı.");
  return false;
}

// The time limit is checked only between polls. If each answer were instant, 90 s would allow 30
// polls, at 0, 3 and so on up to 87 s.
bool RavelinAdb::_wait_android_boot_completed(double timeout) {
  const double start = clock_->monotonic();
  while (clock_->monotonic() - start < timeout) {
    try {
      // Shell output normally ends in a line break, so it is trimmed before the comparison.
      if (trim(bridge->shell("getprop sys.boot_completed")) == "1") return true;
    } catch (...) {
      // A device that cannot answer yet is simply not booted yet.
    }
    clock_->sleep_for(BOOT_POLL_PAUSE);
  }
  log("⚠️ Android açılış onayı alınamadı, yine de devam ediliyor.");
  return true;
}

// The link is checked before the game, because the process query needs a device that answers.
bool RavelinAdb::ensure_coc_running() {
  if (!bridge->is_device_alive()) {
    log("⚠️ ADB bağlantısı koptu, yeniden bağlanılıyor...");
    // The quick reconnect goes first; the long emulator wait runs only when it fails.
    if (!bridge->_reconnect() && !restart_bluestacks_and_wait()) return false;
  }
  // A game that already runs gives true whatever the run flag says; the flag matters only for
  // launching.
  if (bridge->is_app_running(COC_PACKAGE)) return true;

  log("♻️ Clash of Clans kapanmış, giriş yapılıyor...");
  for (int attempt = 1; attempt <= GAME_LAUNCH_TRIES; ++attempt) {
    // Checked before each launch, so a stopped run does not open the game again. This exit skips
    // the failure line at the end.
    if (!running) return false;
    bridge->start_app(COC_PACKAGE);
    // The process is looked up only after this pause; five failed launches therefore spend 60 s in
    // pauses.
    clock_->sleep_for(AFTER_LAUNCH_PAUSE);
    if (bridge->is_app_running(COC_PACKAGE)) {
      log("✅ Clash of Clans açıldı, oturum yükleniyor...");
      clock_->sleep_for(GAME_LOAD_PAUSE);
      return true;
    }
    log("⏳ Clash of Clans açılmaya çalışılıyor... (" + std::to_string(attempt) + "/" +
        std::to_string(GAME_LAUNCH_TRIES) + ")");
  }
  log("❌ Clash of Clans açılamadı.");
  return false;
}

}  // namespace ravelin
