/*
 * Checks how a bridge picks its device at construction. Resolution connects to the preferred
 * serial, then to the port named by the emulator's configuration if there is one, then to a range
 * of ports on the preferred host, and lists the devices after each connect to see whether that
 * address is ready. If none is, the first ready device of a final listing is taken, and without
 * one construction fails. The tests compare the exact order of connects and count the listings,
 * because errors on the way are swallowed and leave no other trace.
 */
#include <stdexcept>
#include <typeinfo>

#include "adb_bridge/serial_resolution.h"
#include "bridge_fixture.h"

namespace ravelin::testing {
namespace {

using Resolution = BridgeTest;

// Builds the expected connect list: the preferred serial comes first, then the scan. Both
// arguments are taken by value, so the caller's lists stay untouched.
std::vector<std::string> prepend(std::string first, std::vector<std::string> rest) {
  rest.insert(rest.begin(), std::move(first));
  return rest;
}

TEST_F(Resolution, APreferredSerialListedAfterTheDirectConnectNeedsNoScan) {
  adb->add_device(PREFERRED, {1280, 720});
  auto bridge = make_bridge();

  EXPECT_EQ(bridge->current_serial(), PREFERRED);
  EXPECT_EQ(bridge->width, 1280);
  EXPECT_EQ(bridge->height, 720);
  // Construction order: resolve (connect, list), handle, size.
  EXPECT_EQ(ops(), (std::vector<AdbOp>{AdbOp::connect, AdbOp::list_devices, AdbOp::device,
                                       AdbOp::display_size}));
  const auto connects = adb->calls_of(AdbOp::connect);
  ASSERT_EQ(connects.size(), 1u);
  EXPECT_EQ(connects[0].address, PREFERRED);
  // The direct attempt gets 2 s, twice the time of a scanned port.
  EXPECT_EQ(connects[0].timeout_s, 2.0);
  EXPECT_EQ(adb->calls_of(AdbOp::device)[0].serial, PREFERRED);
}

TEST_F(Resolution, ADeviceThatComesUpOnTheDirectConnectIsTaken) {
  adb->add_device(PREFERRED, {1600, 900}, /*listed=*/false);
  // Listed only once connected, so a listing taken before the connect would miss it and start a
  // scan.
  adb->connect_makes_appear(PREFERRED);
  EXPECT_EQ(make_bridge()->current_serial(), PREFERRED);
  EXPECT_EQ(adb->count(AdbOp::connect), 1u);
}

TEST_F(Resolution, TheScanTriesPortsInOrderUntilOneComesUp) {
  adb->add_device("127.0.0.1:5575", {1920, 1080}, /*listed=*/false);
  adb->connect_makes_appear("127.0.0.1:5575");
  auto bridge = make_bridge();

  EXPECT_EQ(bridge->current_serial(), "127.0.0.1:5575");
  EXPECT_EQ(bridge->width, 1920);
  // The scan stops at the port that answers: nothing after 5575 is tried.
  EXPECT_EQ(adb->connect_addresses(), prepend(PREFERRED, scan_addresses("127.0.0.1", 5575)));
  const auto connects = adb->calls_of(AdbOp::connect);
  EXPECT_EQ(connects[0].timeout_s, 2.0);
  for (std::size_t i = 1; i < connects.size(); ++i) EXPECT_EQ(connects[i].timeout_s, 1.0);
  // Every connect is judged by a listing of its own.
  EXPECT_EQ(adb->count(AdbOp::list_devices), connects.size());
}

TEST_F(Resolution, TheEmulatorsOwnPortComesRightAfterThePreferredSerial) {
  struct Case {
    const char* name;
    std::optional<int> conf_port;
    std::string device;  // where the device comes up
    std::vector<std::string> connects;
  };
  // Each list holds all the connects expected, in order. With port 61000 the device is not there,
  // so the scan starts at 5555 and ends at 5557, where it comes up.
  const Case cases[] = {
      {"found there, no scan", 49733, "127.0.0.1:49733", {PREFERRED, "127.0.0.1:49733"}},
      {"not there: the scan follows",
       61000,
       "127.0.0.1:5557",
       {PREFERRED, "127.0.0.1:61000", "127.0.0.1:5555", "127.0.0.1:5556", "127.0.0.1:5557"}},
      {"naming the preferred serial adds no try before the scan",
       5555,
       "127.0.0.1:5556",
       {PREFERRED, "127.0.0.1:5555", "127.0.0.1:5556"}},
      {"no port named",
       std::nullopt,
       "127.0.0.1:5556",
       {PREFERRED, "127.0.0.1:5555", "127.0.0.1:5556"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    adb = std::make_shared<FakeAdbState>();
    adb->add_device(c.device, {1600, 900}, /*listed=*/false);
    adb->connect_makes_appear(c.device);
    FakeAdbClient client(adb);
    // Calls the resolver directly, because the port arrives through a callback that each case sets
    // itself.
    EXPECT_EQ(resolve_serial(client, PREFERRED, [&] { return c.conf_port; }), c.device);
    EXPECT_EQ(adb->connect_addresses(), c.connects);
    // Only a port that differs from the preferred serial gets a try of its own, with the longer 2
    // s limit. Otherwise the second connect already belongs to the scan.
    if (c.conf_port && "127.0.0.1:" + std::to_string(*c.conf_port) != PREFERRED) {
      EXPECT_EQ(adb->calls_of(AdbOp::connect)[1].timeout_s, 2.0);
    }
  }
}

TEST_F(Resolution, TheScanRunsOnTheHostPartOfThePreferredSerial) {
  struct Case {
    std::string preferred;
    std::string scan_host;
  };
  const Case cases[] = {
      {"emulator-5554", "127.0.0.1"},      {"", "127.0.0.1"},
      {"192.168.1.7:5555", "192.168.1.7"}, {"localhost:7555", "localhost"},
      {"10.0.0.2:5555:extra", "10.0.0.2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("preferred '" + c.preferred + "'");
    adb = std::make_shared<FakeAdbState>();
    // The device comes up on the last scanned port, so the whole range must be walked and can be
    // compared in full.
    const std::string last = c.scan_host + ":5585";
    adb->add_device(last, {1600, 900}, /*listed=*/false);
    adb->connect_makes_appear(last);

    EXPECT_EQ(make_bridge(c.preferred)->current_serial(), last);
    EXPECT_EQ(adb->connect_addresses(), prepend(c.preferred, scan_addresses(c.scan_host)));
  }
}

TEST_F(Resolution, APreferredPortInTheRangeIsTriedAgainByTheScan) {
  // Comes up only on its second connect.
  adb->add_device(PREFERRED, {1600, 900}, /*listed=*/false);
  adb->fail_connect_to(PREFERRED);
  adb->set_hook([this](const AdbCall& call) {
    // The call is logged before the hook runs, so the count is already 2 during the second
    // connect. The address recovers just in time for that try, which comes from the scan.
    if (call.op == AdbOp::connect && adb->count(AdbOp::connect) == 2) {
      adb->fail_connect_to(PREFERRED, false);
      adb->connect_makes_appear(PREFERRED);
    }
  });
  EXPECT_EQ(make_bridge()->current_serial(), PREFERRED);
  EXPECT_EQ(adb->connect_addresses(), (std::vector<std::string>{PREFERRED, PREFERRED}));
}

TEST_F(Resolution, ErrorsOfAConnectOrAListingMoveOnToTheNextAddress) {
  // The preferred device is listed, but its connect fails: the direct attempt and the scan's
  // try of the same port both count as misses. A failing listing on 5556 is a miss too.
  adb->set_listed({{"emulator-5554", "device"}});
  adb->add_device(PREFERRED);
  adb->add_device("127.0.0.1:5557", {1600, 900}, false);
  adb->fail_connect_to(PREFERRED);
  adb->add_device("127.0.0.1:5556", {1600, 900}, false);
  adb->connect_makes_appear("127.0.0.1:5556");
  adb->connect_makes_appear("127.0.0.1:5557");
  // Armed during the connect, so it hits the listing that judges port 5556. The device there did
  // come up, but it cannot be confirmed and is passed over.
  adb->set_hook([this](const AdbCall& call) {
    if (call.op == AdbOp::connect && call.address == "127.0.0.1:5556")
      adb->fail_next(AdbOp::list_devices, 1);
  });

  EXPECT_EQ(make_bridge()->current_serial(), "127.0.0.1:5557");
  EXPECT_EQ(adb->connect_addresses(),
            (std::vector<std::string>{PREFERRED, PREFERRED, "127.0.0.1:5556", "127.0.0.1:5557"}));
}

TEST_F(Resolution, WithoutAnswerOnAnyPortTheFirstReadyListedDeviceIsTaken) {
  // States decide before order: the first two entries are not ready, and of the two ready ones the
  // earlier wins.
  adb->set_listed({{PREFERRED, "offline"},
                   {"emulator-5554", "unauthorized"},
                   {"R58M123ABC", "device"},
                   {"emulator-5556", "device"}});
  // Gives the serial a handle and a size without adding a second entry to the list set above.
  adb->add_device("R58M123ABC", {1080, 2400}, /*listed=*/false);
  auto bridge = make_bridge();

  EXPECT_EQ(bridge->current_serial(), "R58M123ABC");
  EXPECT_EQ(bridge->height, 2400);
  // The offline preferred entry was not taken by the direct attempt: the whole scan ran.
  EXPECT_EQ(adb->connect_addresses(), prepend(PREFERRED, scan_addresses("127.0.0.1")));
  // One listing after the direct connect, one for each of the 31 ports from 5555 to 5585, and the
  // final one that picks the device: 1 + 31 + 1 = 33.
  EXPECT_EQ(adb->count(AdbOp::list_devices), 33u);
}

TEST_F(Resolution, NoServingDeviceFailsConstructionWithTheMessage) {
  // No entries at all and entries that are not ready must end the same way.
  const std::vector<std::vector<DeviceEntry>> lists = {
      {},
      {{PREFERRED, "offline"}, {"emulator-5554", "unauthorized"}},
  };
  for (const auto& listed : lists) {
    adb->set_listed(listed);
    try {
      make_bridge();
      ADD_FAILURE() << "a bridge was built without a device";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(),
                   "ADB cihazı bulunamadı. BlueStacks açık ve Android Hata Ayıklama etkin mi "
                   "kontrol et.");
      // The catch would also accept derived types. Comparing typeid shows that the resolver raised
      // its own plain error and not one from the client.
      EXPECT_EQ(typeid(e), typeid(std::runtime_error));
    }
  }
}

TEST_F(Resolution, AnErrorOfTheLastListingIsRaisedUnchanged) {
  adb->fail_always(AdbOp::list_devices, true, "cannot reach the ADB server at 127.0.0.1:5037");
  try {
    make_bridge();
    ADD_FAILURE() << "a bridge was built without a server";
  } catch (const FakeAdbError& e) {
    EXPECT_STREQ(e.what(), "cannot reach the ADB server at 127.0.0.1:5037");
  }
  // The 32 listing errors during the connects count as misses; only the last listing has no next
  // address to move on to, so its error reaches the caller.
  EXPECT_EQ(adb->count(AdbOp::list_devices), 33u);
}

TEST_F(Resolution, AFailingHandleOrSizeReadFailsConstructionWithTheClientsError) {
  for (AdbOp op : {AdbOp::device, AdbOp::display_size}) {
    SCOPED_TRACE(adb_op_name(op));
    adb = std::make_shared<FakeAdbState>();
    adb->add_device(PREFERRED);
    // A single failure is enough: construction does not retry the handle or the size read.
    adb->fail_next(op, 1, "device offline");
    EXPECT_THROW(
        {
          try {
            // The inner catch checks the text and rethrows, so that the outer macro can still
            // check the type.
            make_bridge();
          } catch (const FakeAdbError& e) {
            EXPECT_STREQ(e.what(), "device offline");
            throw;
          }
        },
        FakeAdbError);
  }
}

}  // namespace
}  // namespace ravelin::testing
