// The bot's main loop: attack cycles until the battle count is reached or the run is stopped,
// walls after every Nth battle, and the link brought back when an error escapes a pass.
#include <exception>
#include <string>
#include <utility>

#include "bot_engine_adb/ravelin_adb.h"
#include "bot_engine_adb/screen/text.h"
#include "platform/error_message.h"
#include "platform/freed_memory.h"

namespace ravelin {
namespace {

constexpr const char* RULE = "==================================================";
constexpr double AFTER_FAILED_CYCLE = 3;
constexpr int RECONNECT_TRIES = 6;
constexpr double RECONNECT_PAUSE = 10;

}  // namespace

void RavelinAdb::run() {
  run_with({[this] { return attack_cycle(); }, [this] { upgrade_walls(); },
            [this] { return bridge->_reconnect(); },
            [this] { return restart_bluestacks_and_wait(); }});
}

void RavelinAdb::run_with(const RunLoopSteps& steps) {
  running = true;
  battle_count = 0;
  log(RULE);
  log("🤖 CLASH OF CLANS BOT (ADB) BAŞLATILDI!");
  log(RULE);
  log("📐 Çözünürlük: " + std::to_string(width) + "x" + std::to_string(height));
  log("💰 Altın eşiği: " + with_thousands(gold_threshold));
  log("💰 İksir eşiği: " + with_thousands(elixir_threshold));
  log("⚔️ Savaş süresi: " + std::to_string(min_battle_time) + "-" +
      std::to_string(max_battle_time) + " sn");
  log("🔄 Tekrar: " + (repeat_count == 0 ? std::string("Sonsuz") : std::to_string(repeat_count)));
  log(RULE);

  while (running) {
    std::exception_ptr escaped;
    try {
      if (repeat_count > 0 && battle_count >= repeat_count) {
        log("✅ " + std::to_string(repeat_count) + " savaş tamamlandı! Bot duruyor...");
        break;
      }
      const bool won = steps.attack_cycle();
      if (!won) {
        log("⏳ 3 saniye bekleniyor...");
        _pause(AFTER_FAILED_CYCLE);
      }
      const std::int64_t battles = battle_count;
      walls_added_ = 0;
      // Text reading leaves tens of megabytes freed on the heap: back to the system before the
      // walls read a whole screen, and after.
      platform::return_freed_memory();
      if (won && wall_upgrade_enabled && battles > 0 && battles % wall_upgrade_interval == 0) {
        steps.upgrade_walls();
        platform::return_freed_memory();
      }
      if (won) _hand_on_battle();
      const std::int64_t seconds = random_->uniform_int(1, 3);
      log("⏳ " + std::to_string(seconds) + " saniye bekleniyor...");
      _pause(static_cast<double>(seconds));
    } catch (...) {
      escaped = std::current_exception();
    }
    // Outside the handler: an error of the recovery itself leaves run at once.
    if (escaped) _recover_link(steps, message_of(escaped));
  }

  running = false;
  log("🛑 Bot durduruldu.");
  log("📊 Toplam savaş: " + std::to_string(battle_count.load()));
}

void RavelinAdb::_hand_on_battle() {
  if (!counted_battle_) return;
  BattleRecord record = *std::exchange(counted_battle_, std::nullopt);
  record.walls_added = walls_added_;
  if (!battle_record_) return;
  try {
    battle_record_(record);
  } catch (const std::exception& e) {
    // The history is a by-product: it never ends a pass.
    log(std::string("⚠️ Savaş kaydı yazılamadı: ") + e.what());
  }
}

void RavelinAdb::_recover_link(const RunLoopSteps& steps, const std::string& error) {
  log("❌ Bot hatası: " + error);
  log("🔌 Bağlantı toparlanmaya çalışılıyor...");
  bool back = false;
  for (int n = 1; n <= RECONNECT_TRIES && !back; ++n) {
    _pause(RECONNECT_PAUSE);
    try {
      back = steps.reconnect();
    } catch (...) {
      back = false;
    }
    if (!back)
      log("⏳ Yeniden bağlanmaya çalışılıyor... (" + std::to_string(n) + "/" +
          std::to_string(RECONNECT_TRIES) + ")");
  }
  if (!back) back = steps.restart_emulator();
  if (back) log("✅ Bağlantı toparlandı, devam ediliyor.");
}

void RavelinAdb::stop() {
  running = false;
  log("⏹ Durdurma sinyali gönderildi...");
}

BotStats RavelinAdb::get_stats() const {
  const double now = clock_->wall();
  BotStats stats;
  stats.battles = battle_count.load();
  stats.elapsed_minutes = (now - start_time) / 60.0;
  stats.total_gold = total_gold.load();
  stats.total_elixir = total_elixir.load();
  stats.total_dark = total_dark.load();
  return stats;
}

}  // namespace ravelin
