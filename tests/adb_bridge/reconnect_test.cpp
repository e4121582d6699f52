/*
 * Checks how a bridge recovers when its device stops answering, and the device queries built on
 * its shell and size reads. The reconnect tests call _reconnect directly or let a failing shell
 * command lead to it, then read the fake's call log to see which serial was contacted and in which
 * order. The query tests pin the commands sent, how the output is judged, and whether a failure is
 * retried. Pauses are read from the fake clock rather than waited for.
 */
#include "bridge_fixture.h"

namespace ravelin::testing {
namespace {

using Reconnect = BridgeTest;

TEST_F(Reconnect, AnAnsweringDeviceKeepsItsSerialAndGetsANewHandle) {
  auto bridge = connected_bridge();
  EXPECT_TRUE(bridge->_reconnect());
  // The size read is the proof that the device answers; connect and handle alone do not settle it.
  // No list_devices appears, so the resolve path was not entered.
  EXPECT_EQ(ops(), (std::vector<AdbOp>{AdbOp::connect, AdbOp::device, AdbOp::display_size}));
  EXPECT_EQ(adb->calls_of(AdbOp::connect)[0].address, PREFERRED);
  EXPECT_EQ(adb->calls_of(AdbOp::connect)[0].timeout_s, 3.0);
  EXPECT_EQ(bridge->current_serial(), PREFERRED);
}

TEST_F(Reconnect, AFailedConnectIsIgnoredWhenTheDeviceAnswers) {
  auto bridge = connected_bridge();
  // Only the connect fails here. The handle and size read that follow still succeed, and they
  // decide the result.
  adb->fail_next(AdbOp::connect, 1);
  EXPECT_TRUE(bridge->_reconnect());
  EXPECT_EQ(adb->count(AdbOp::connect), 1u);
}

TEST_F(Reconnect, AGoneDeviceIsFoundAgainAndTheSizeStaysAsConstructed) {
  auto bridge = connected_bridge({1600, 900});
  adb->remove_device(PREFERRED);
  // Unlisted until a connect to its address, so it can only be found by a scan that reaches port
  // 5575.
  adb->add_device("127.0.0.1:5575", {1280, 720}, /*listed=*/false);
  adb->connect_makes_appear("127.0.0.1:5575");

  EXPECT_TRUE(bridge->_reconnect());
  EXPECT_EQ(bridge->current_serial(), "127.0.0.1:5575");
  // The new device is 1280x720, yet the bridge keeps the 1600x900 it was constructed with.
  EXPECT_EQ(bridge->width, 1600);
  EXPECT_EQ(bridge->height, 900);
  // The resolve path takes a handle but reads no size.
  for (const auto& c : adb->calls_of(AdbOp::display_size)) EXPECT_EQ(c.serial, PREFERRED);
  EXPECT_EQ(adb->calls_of(AdbOp::device).back().serial, "127.0.0.1:5575");

  // Later operations go to the new device.
  bridge->shell("echo");
  EXPECT_EQ(adb->calls_of(AdbOp::shell).back().serial, "127.0.0.1:5575");
}

TEST_F(Reconnect, AFailureKeepsTheSerialAndNeverRaises) {
  auto bridge = connected_bridge();
  adb->remove_device(PREFERRED);
  EXPECT_FALSE(bridge->_reconnect());
  EXPECT_EQ(bridge->current_serial(), PREFERRED);

  // Not even when the server itself is gone.
  adb->fail_always(AdbOp::connect);
  adb->fail_always(AdbOp::list_devices);
  adb->fail_always(AdbOp::device);
  EXPECT_FALSE(bridge->_reconnect());
  EXPECT_EQ(bridge->current_serial(), PREFERRED);
}

TEST_F(Reconnect, AFailingHandleOnTheResolvePathKeepsTheOldSerial) {
  auto bridge = connected_bridge();
  adb->remove_device(PREFERRED);
  adb->set_listed({{"emulator-5554", "device"}});
  // The entry is listed as ready but gives no handle. The serial may therefore change only once
  // the new handle is held, or the bridge would name a device it cannot reach.
  adb->set_hook([this](const AdbCall& call) {
    if (call.op == AdbOp::device && call.serial == "emulator-5554")
      throw FakeAdbError("device 'emulator-5554' not found");
  });
  EXPECT_FALSE(bridge->_reconnect());
  EXPECT_EQ(bridge->current_serial(), PREFERRED);
}

TEST_F(Reconnect, TheRetryLandsOnTheDeviceFoundAgain) {
  auto bridge = connected_bridge();
  adb->set_shell_output("127.0.0.1:5557", "pidof com.supercell.clashofclans", "4321\n");
  adb->set_hook([this](const AdbCall& call) {
    // The emulator moves to another port the moment the first command reaches it.
    if (call.op == AdbOp::shell && call.serial == PREFERRED) {
      adb->remove_device(PREFERRED);
      adb->add_device("127.0.0.1:5557", {1600, 900}, /*listed=*/false);
      adb->connect_makes_appear("127.0.0.1:5557");
    }
  });
  // The first pidof fails on the old serial, the bridge pauses 1.0 s and reconnects, and the
  // second pidof reads 4321 from port 5557. The command must use the current device on each
  // attempt, not one captured before the retry.
  EXPECT_TRUE(bridge->is_app_running("com.supercell.clashofclans"));
  EXPECT_EQ(bridge->current_serial(), "127.0.0.1:5557");
  EXPECT_EQ(clock->sleeps(), std::vector<double>{1.0});
}

using DeviceQueries = BridgeTest;

TEST_F(DeviceQueries, PidofOutputTellsWhetherTheAppRuns) {
  struct Case {
    std::string output;
    bool running;
  };
  // Any text besides whitespace counts as a process id, several ids included. Output of blanks and
  // line ends alone means the app is not running.
  const Case cases[] = {
      {"1234\n", true}, {"1234", true},   {"  987 1001 \r\n", true},
      {"", false},      {"   \n", false}, {"\t\r\n \n", false},
  };
  auto bridge = connected_bridge();
  for (const auto& c : cases) {
    adb->set_shell_output(PREFERRED, "pidof com.supercell.clashofclans", c.output);
    EXPECT_EQ(bridge->is_app_running("com.supercell.clashofclans"), c.running)
        << "output '" << c.output << "'";
  }
  EXPECT_EQ(adb->shell_commands().front(), "pidof com.supercell.clashofclans");
  // An output without ids is an answer, not a failure, so it costs no pause and no retry.
  EXPECT_TRUE(clock->sleeps().empty());
}

TEST_F(DeviceQueries, AShellThatKeepsFailingMeansNotRunningAfterTheRetry) {
  auto bridge = connected_bridge();
  adb->fail_always(AdbOp::shell);
  EXPECT_FALSE(bridge->is_app_running("com.supercell.clashofclans"));
  // Three attempts, each followed by a 1 s pause and a reconnect, the last one included. The final
  // error becomes false instead of reaching the caller.
  EXPECT_DOUBLE_EQ(clock->elapsed(), 3.0);
  EXPECT_EQ(reconnect_count(), 3u);
  EXPECT_EQ(adb->count(AdbOp::shell), 3u);
}

TEST_F(DeviceQueries, StartingAnAppSendsTheLauncherIntentAndDropsErrors) {
  auto bridge = connected_bridge();
  bridge->start_app("com.supercell.clashofclans");
  EXPECT_EQ(adb->shell_commands(),
            std::vector<std::string>{
                "monkey -p com.supercell.clashofclans -c android.intent.category.LAUNCHER 1"});

  adb->fail_always(AdbOp::shell);
  EXPECT_NO_THROW(bridge->start_app("com.supercell.clashofclans"));
  // One call from the successful start plus three failed attempts: the error is dropped only after
  // the retries are used up.
  EXPECT_EQ(adb->count(AdbOp::shell), 4u);
}

TEST_F(DeviceQueries, AliveIsOneSizeReadWithoutRetryOrReconnect) {
  auto bridge = connected_bridge();
  EXPECT_TRUE(bridge->is_device_alive());
  adb->fail_next(AdbOp::display_size, 1);
  EXPECT_FALSE(bridge->is_device_alive());
  // One size read per query, the failed one included, with no connect in between.
  EXPECT_EQ(ops(), (std::vector<AdbOp>{AdbOp::display_size, AdbOp::display_size}));
  EXPECT_TRUE(clock->sleeps().empty());
}

}  // namespace
}  // namespace ravelin::testing
