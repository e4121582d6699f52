/*
 * Drives the ADB host client over real loopback sockets against an in-process server whose answers
 * each test scripts. Tests check the returned value or error text, and often the requests the
 * server recorded, which show what the client asked and whether it tried a second form. Device
 * tests go through a handler that first answers the transport switch and then passes on the
 * service request; the capture tests mostly add a layer that answers the two screencap forms.
 * Handlers run on the server's thread, so what they share with the test body must outlive the
 * server and be fit for two threads.
 */
#include "adb_bridge/host_client.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include "adb_bridge/host_protocol.h"
#include "platform/tcp_socket.h"
#include "tests/adb_host_client/fake_adb_server.h"
#include "tests/adb_host_client/screencap_frames.h"

namespace ravelin {
namespace {

using ::testing::ElementsAre;
using testing::FakeAdbServer;
using testing::FakeConnection;
using ::testing::HasSubstr;

// Short enough that tests of silent peers finish quickly, and well below the 5 s for which the
// fake server would hold a connection. Scripted delays in handlers that should succeed must stay
// under 0.3 s.
HostClientOptions short_deadlines() {
  HostClientOptions o;
  o.request_timeout_s = 0.3;
  o.command_timeout_s = 0.3;
  o.capture_timeout_s = 0.3;
  o.connect_margin_s = 0.05;
  return o;
}

std::unique_ptr<AdbClient> client_for(const FakeAdbServer& server,
                                      HostClientOptions options = short_deadlines()) {
  return make_host_client("127.0.0.1", server.port(), options);
}

std::string as_text(const std::vector<std::uint8_t>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

// A device "emulator-5554" whose services answer through `service`.
FakeAdbServer::Handler device_server(
    std::function<void(FakeConnection&, const std::string&)> service) {
  // One connection carries two requests: the transport switch, answered by a bare OKAY, and then
  // the service. `service` is captured by value because the handler outlives this call. When it
  // returns the connection closes, which is how the client learns that the output has ended.
  return [service](FakeConnection& c, int) {
    if (c.read_request() != "host:transport:emulator-5554") return c.fail("device 'x' not found");
    c.okay();
    std::string request = c.read_request();
    service(c, request);
  };
}

// Returns the message of a std::runtime_error. A call that does not throw gives "<no error>", so
// the substring check fails with a readable value. Other exception types, such as
// std::invalid_argument, pass through and fail the test.
template <typename F>
std::string error_of(F&& call) {
  try {
    call();
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  return "<no error>";
}

TEST(HostClient, ListsDevicesInTheServersOrder) {
  FakeAdbServer server([](FakeConnection& c, int) {
    if (c.read_request() == "host:devices") {
      // Each line is serial, tab, state. Serials may contain a colon, so only the tab separates
      // the two, and offline devices are listed as well.
      c.okay_with("127.0.0.1:5575\tdevice\nemulator-5574\toffline\n");
    }
  });
  auto devices = client_for(server)->list_devices();
  ASSERT_EQ(devices.size(), 2u);
  EXPECT_EQ(devices[0].serial, "127.0.0.1:5575");
  EXPECT_EQ(devices[0].state, "device");
  EXPECT_EQ(devices[1].serial, "emulator-5574");
  EXPECT_EQ(devices[1].state, "offline");
  EXPECT_THAT(server.requests(), ElementsAre("host:devices"));
}

TEST(HostClient, FailAnswerCarriesTheServersMessage) {
  FakeAdbServer server([](FakeConnection& c, int) {
    c.read_request();
    c.fail("unknown host service");
  });
  EXPECT_THAT(error_of([&] { client_for(server)->list_devices(); }),
              HasSubstr("unknown host service"));
}

TEST(HostClient, BrokenAnswersGiveClearErrors) {
  struct Case {
    const char* name;
    std::string answer;  // sent after the request, then the server closes
    const char* message;
  };
  // Length fields are hex: "0010" promises 16 bytes and only "abc" comes, "0020" promises 32 and
  // "device off" gives 10. In the last case "000b" matches the 11 bytes of text, so the frame is
  // good and only the missing tab is wrong.
  const Case cases[] = {
      {"nothing at all", "", "closed the connection after 0 of 4 bytes of the status"},
      {"garbage status", "HTTP/1.1 400", "unexpected status 'HTTP'"},
      {"half a status", "OK", "after 2 of 4 bytes of the status"},
      {"bad length", "OKAY00zzabc", "bad length field '00zz'"},
      {"short text", "OKAY0010abc", "after 3 of 16 bytes of the answer"},
      {"no length", "OKAY", "after 0 of 4 bytes of the answer length"},
      {"fail without reason", "FAIL", "failure length"},
      {"fail cut short", "FAIL0020device off", "after 10 of 32 bytes of the failure text"},
      {"bad device line", "OKAY000bno tab here", "bad device list line"},
  };
  for (const auto& c : cases) {
    FakeAdbServer server([&](FakeConnection& conn, int) {
      conn.read_request();
      // Sent raw instead of through okay_with(), which would compute a correct length. The close
      // on return makes the client see a cut answer and not a timeout.
      conn.send(c.answer);
    });
    EXPECT_THAT(error_of([&] { client_for(server)->list_devices(); }), HasSubstr(c.message))
        << c.name;
  }
}

TEST(HostClient, SilentServerCostsOnlyTheDeadline) {
  FakeAdbServer server([](FakeConnection& c, int) { c.wait_for_client_close(); });
  auto client = client_for(server);
  auto start = std::chrono::steady_clock::now();
  EXPECT_THROW(client->list_devices(), platform::SocketTimeout);
  double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // The lower bound leaves a little slack under the 0.3 s request timeout. The upper one stays
  // below the handler's own 5 s limit, so passing means the client gave up by itself.
  EXPECT_GE(took, 0.29);
  EXPECT_LT(took, 2.0);
}

// Output that has already arrived must not turn a stalled stream into a success. The server
// handles one connection at a time, so the capture is served only because the timed-out shell call
// closed its own connection.
TEST(HostClient, SilentDeviceStreamCostsOnlyTheDeadline) {
  FakeAdbServer server(device_server([](FakeConnection& c, const std::string&) {
    c.okay();
    c.send("partial output");
    c.wait_for_client_close();
  }));
  auto device = client_for(server)->device("emulator-5554");
  auto start = std::chrono::steady_clock::now();
  EXPECT_THROW(device->shell("getprop sys.boot_completed"), platform::SocketTimeout);
  EXPECT_THAT(error_of([&] { device->screencap_rgb(); }), HasSubstr("timed out"));
  double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_LT(took, 3.0);
}

TEST(HostClient, NoServerListeningIsAnError) {
  int port = 0;
  {
    // Borrows a port that was just free: the server's destructor closes the listener at the end of
    // this block, so the later connection is refused.
    FakeAdbServer gone([](FakeConnection&, int) {});
    port = gone.port();
  }
  auto client = make_host_client("127.0.0.1", port, short_deadlines());
  EXPECT_THAT(error_of([&] { client->list_devices(); }), HasSubstr("unreachable"));
}

TEST(HostClient, ConnectReturnsTheAnswerTextEvenForFailures) {
  FakeAdbServer server([](FakeConnection& c, int) {
    std::string request = c.read_request();
    // "host:connect:" is 13 characters, so substr(13) leaves the address. The server reports a
    // failed connect inside an OKAY answer, which is why the client returns the text instead of
    // throwing and the caller has to read it.
    c.okay_with("failed to connect to '" + request.substr(13) + "': Connection refused");
  });
  auto answer = client_for(server)->connect("127.0.0.1:5577", 1.0);
  EXPECT_EQ(answer, "failed to connect to '127.0.0.1:5577': Connection refused");
  EXPECT_THAT(server.requests(), ElementsAre("host:connect:127.0.0.1:5577"));
}

TEST(HostClient, ConnectGivesUpAtItsTimeout) {
  FakeAdbServer server([](FakeConnection& c, int) {
    c.read_request();
    c.wait_for_client_close();  // the real server waits 10 s for a silent device
  });
  auto client = client_for(server);
  auto start = std::chrono::steady_clock::now();
  EXPECT_THROW(client->connect("127.0.0.1:5603", 0.4), platform::SocketTimeout);
  double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // Being above the 0.3 s request timeout, this bound proves that the argument sets the deadline
  // here.
  EXPECT_GE(took, 0.4);
  EXPECT_LT(took, 1.5);
  // NaN compares false with everything, so a check like `timeout <= 0` alone would let it through.
  EXPECT_THROW(client->connect("127.0.0.1:5603", std::nan("")), std::invalid_argument);
}

// Shell output has no length field; it ends when the connection closes. The two sends must
// therefore come back joined, with the trailing newline kept.
TEST(HostDevice, ShellSwitchesTransportThenReturnsTheWholeOutput) {
  FakeAdbServer server(device_server([](FakeConnection& c, const std::string&) {
    c.okay();
    c.send("12");
    c.send("34\n");
  }));
  auto device = client_for(server)->device("emulator-5554");
  EXPECT_EQ(device->serial(), "emulator-5554");
  EXPECT_EQ(device->shell("pidof com.supercell.clashofclans"), "1234\n");
  EXPECT_THAT(server.requests(), ElementsAre("host:transport:emulator-5554",
                                             "shell:pidof com.supercell.clashofclans"));
}

// OKAY followed by a close is a valid empty result here, unlike in the device list, where the
// missing length is an error.
TEST(HostDevice, EmptyOutputIsNoError) {
  FakeAdbServer server(device_server([](FakeConnection& c, const std::string&) { c.okay(); }));
  EXPECT_EQ(client_for(server)->device("emulator-5554")->shell("pidof x"), "");
}

TEST(HostDevice, TakingAHandleContactsNobody) {
  FakeAdbServer server([](FakeConnection& c, int) { c.read_request(); });
  auto device = client_for(server)->device("127.0.0.1:5555");
  EXPECT_TRUE(server.requests().empty());
}

TEST(HostDevice, ServerRefusalsArePassedOn) {
  struct Case {
    bool at_transport;
    const char* reason;
  };
  // The first two reasons refuse the transport switch, so no service request is ever read.
  // "closed" comes after a good switch and is given to every service, so both capture forms are
  // refused.
  for (auto c : {Case{true, "device offline"}, Case{true, "device 'emulator-5554' not found"},
                 Case{false, "closed"}}) {
    FakeAdbServer server([&](FakeConnection& conn, int) {
      conn.read_request();
      if (c.at_transport) return conn.fail(c.reason);
      conn.okay();
      conn.read_request();
      conn.fail(c.reason);
    });
    auto device = client_for(server)->device("emulator-5554");
    EXPECT_THAT(error_of([&] { device->screencap_rgb(); }), HasSubstr(c.reason));
    // A device out of reach is no reason to try the PNG form.
    if (c.at_transport) {
      // Must be checked before the calls below add their own requests. A PNG attempt would have
      // opened a new connection and recorded a second transport request.
      EXPECT_EQ(server.requests().size(), 1u);
    }
    EXPECT_THAT(error_of([&] { device->shell("echo hi"); }), HasSubstr(c.reason));
    EXPECT_THAT(error_of([&] { device->tap(1, 2); }), HasSubstr(c.reason));
    EXPECT_THAT(error_of([&] { device->display_size(); }), HasSubstr(c.reason));
  }
}

// Both lines are present and the override wins, although the physical size comes first: 1280x720,
// not 1600x900.
TEST(HostDevice, DisplaySizePrefersTheOverride) {
  FakeAdbServer server(device_server([](FakeConnection& c, const std::string& request) {
    c.okay();
    if (request == "shell:wm size") c.send("Physical size: 1600x900\nOverride size: 1280x720\n");
  }));
  auto size = client_for(server)->device("emulator-5554")->display_size();
  EXPECT_EQ(size.width, 1280);
  EXPECT_EQ(size.height, 720);
}

// The shell's complaint arrives as ordinary output after OKAY, so only parsing can detect it. The
// error quotes that output to show the cause.
TEST(HostDevice, UnreadableDisplaySizeIsAnError) {
  FakeAdbServer server(device_server([](FakeConnection& c, const std::string&) {
    c.okay();
    c.send("/system/bin/sh: wm: not found\n");
  }));
  EXPECT_THAT(error_of([&] { client_for(server)->device("emulator-5554")->display_size(); }),
              HasSubstr("wm: not found"));
}

TEST(HostDevice, TapWaitsForTheCommandToEnd) {
  // Atomic because the handler sets it on the server's thread while the test reads it here.
  std::atomic<bool> command_ended{false};
  FakeAdbServer server(device_server([&](FakeConnection& c, const std::string&) {
    c.okay();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the device runs `input`
    // Set after the 100 ms sleep but before the close. A tap that returned on OKAY alone would
    // find it still false.
    command_ended = true;
    c.close();
  }));
  client_for(server)->device("emulator-5554")->tap(10, 20);
  EXPECT_TRUE(command_ended);
  EXPECT_EQ(server.requests().back(), "shell:input tap 10 20");
}

TEST(HostDevice, SwipeSendsCoordinatesAndMilliseconds) {
  FakeAdbServer server(device_server([](FakeConnection& c, const std::string&) { c.okay(); }));
  auto device = client_for(server)->device("emulator-5554");
  device->swipe(100, 200.5, 300, 400, 0.3);
  // The duration goes out in milliseconds, 0.3 s becoming 300. Whole coordinates are written
  // without decimals, while 200.5 keeps its fraction.
  EXPECT_EQ(server.requests().back(), "shell:input swipe 100 200.5 300 400 300");
  EXPECT_THROW(device->swipe(1, 2, 3, 4, -1), std::invalid_argument);
}

// A device whose raw capture answer is `raw` (or a refusal when empty and `refuse`), and whose
// PNG capture answer is `png`.
FakeAdbServer::Handler capture_server(std::vector<std::uint8_t> raw, std::vector<std::uint8_t> png,
                                      bool refuse_raw = false) {
  return device_server([=](FakeConnection& c, const std::string& request) {
    if (request == "exec:screencap") {
      if (refuse_raw) return c.fail("closed");
      c.okay();
      // In pieces, as the device's writes arrive.
      std::string bytes = as_text(raw);
      // A 40x30 raw capture is 4816 bytes, a 16-byte header plus 40*30*4, so it leaves in four
      // pieces of 1000 and one of 816. An empty `raw` sends nothing after OKAY.
      for (std::size_t at = 0; at < bytes.size(); at += 1000) c.send(bytes.substr(at, 1000));
    } else if (request == "exec:screencap -p") {
      c.okay();
      c.send(as_text(png));
    } else {
      c.fail("unexpected");
    }
  });
}

TEST(HostDevice, RawCaptureDecodesToRgb) {
  cv::Mat expected = testing::sample_rgb(40, 30);
  // The PNG answer is empty, so a needless fallback could not produce a picture.
  FakeAdbServer server(capture_server(testing::raw_capture(expected, 1, true), {}));
  cv::Mat got = client_for(server)->device("emulator-5554")->screencap_rgb();
  // NORM_INF is the largest difference in any channel of any pixel, so 0 means the pictures are
  // identical.
  EXPECT_EQ(cv::norm(got, expected, cv::NORM_INF), 0);
  EXPECT_THAT(server.requests(), ElementsAre("host:transport:emulator-5554", "exec:screencap"));
}

TEST(HostDevice, CaptureFallsBackToPngWhenRawIsRefusedOrMalformed) {
  cv::Mat expected = testing::sample_rgb(40, 30);
  auto png = testing::png_capture(expected);
  std::string not_found = "/system/bin/sh: screencap: not found\n";
  // When refused, the raw service answers FAIL. Otherwise it answers OKAY and then sends a shell
  // message that is no capture; both must lead to the PNG request.
  for (bool refuse : {true, false}) {
    FakeAdbServer server(
        capture_server(std::vector<std::uint8_t>(not_found.begin(), not_found.end()), png, refuse));
    cv::Mat got = client_for(server)->device("emulator-5554")->screencap_rgb();
    EXPECT_EQ(cv::norm(got, expected, cv::NORM_INF), 0) << "refused " << refuse;
    EXPECT_EQ(server.requests().back(), "exec:screencap -p");
  }
}

TEST(HostDevice, CapturesInBgrOrderFromEitherForm) {
  const cv::Mat rgb = testing::sample_rgb(40, 30);
  cv::Mat expected;
  // The expected picture is the same sample with its channels swapped, so a client that returned
  // RGB unchanged would fail for both forms.
  cv::cvtColor(rgb, expected, cv::COLOR_RGB2BGR);
  const std::string not_found = "/system/bin/sh: screencap: not found\n";
  const struct {
    std::vector<std::uint8_t> raw;
    const char* last_request;
  } cases[] = {
      {testing::raw_capture(rgb, 1, true), "exec:screencap"},
      {std::vector<std::uint8_t>(not_found.begin(), not_found.end()), "exec:screencap -p"},
  };
  for (const auto& c : cases) {
    FakeAdbServer server(capture_server(c.raw, testing::png_capture(rgb)));
    cv::Mat got = client_for(server)->device("emulator-5554")->screencap_bgr();
    // Stops here on a size mismatch, because cv::norm throws when the sizes differ.
    ASSERT_EQ(got.size(), expected.size()) << c.last_request;
    EXPECT_EQ(cv::norm(got, expected, cv::NORM_INF), 0) << c.last_request;
    EXPECT_EQ(server.requests().back(), c.last_request);
  }
}

// The device keeps its capture memory between captures: pictures of other sizes in turn must
// each come out whole, and a picture already handed out must not change with the next one.
TEST(HostDevice, CapturesOfChangingSizesStayApart) {
  const std::vector<cv::Mat> pictures = {testing::sample_rgb(40, 30), testing::sample_rgb(12, 7),
                                         testing::sample_rgb(64, 48), testing::sample_rgb(40, 30)};
  // Each capture is a new connection, and the handler's by-value captures are const. Holding the
  // counter through a shared pointer lets it advance from one call to the next.
  auto next = std::make_shared<std::size_t>(0);
  FakeAdbServer server(device_server([=](FakeConnection& c, const std::string& request) {
    if (request != "exec:screencap") return c.fail("unexpected");
    c.okay();
    const cv::Mat& picture = pictures[(*next)++ % pictures.size()];
    c.send(as_text(testing::raw_capture(picture, 1, true)));
  }));
  auto device = client_for(server)->device("emulator-5554");
  std::vector<cv::Mat> got;
  // All captures are taken before any is compared. If the returned pictures shared memory with the
  // device, the later ones would have overwritten the earlier ones by then.
  for (std::size_t i = 0; i < pictures.size(); ++i) got.push_back(device->screencap_rgb());
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    ASSERT_EQ(got[i].size(), pictures[i].size()) << i;
    EXPECT_EQ(cv::norm(got[i], pictures[i], cv::NORM_INF), 0) << i;
  }
}

TEST(HostDevice, CutShortRawCaptureIsAnErrorWithoutFallback) {
  auto raw = testing::raw_capture(testing::sample_rgb(40, 30), 1, true);
  // Leaves 2408 of 4816 bytes with the header whole, so the full size is still known. The PNG on
  // offer is good, so a fallback would succeed and hide the broken transfer.
  raw.resize(raw.size() / 2);
  FakeAdbServer server(capture_server(raw, testing::png_capture(testing::sample_rgb(40, 30))));
  EXPECT_THAT(error_of([&] { client_for(server)->device("emulator-5554")->screencap_rgb(); }),
              HasSubstr("capture cut short: got 2408 of 4816 bytes"));
  EXPECT_EQ(server.requests().back(), "exec:screencap");
}

TEST(HostDevice, CaptureFailingInBothFormsNamesBoth) {
  auto png = testing::png_capture(testing::sample_rgb(40, 30));
  // A PNG file ends with the 12-byte IEND chunk. Dropping it leaves the picture data complete but
  // the end marker missing, which must still count as cut short.
  png.resize(png.size() - 12);
  FakeAdbServer server(capture_server({}, png, true));
  std::string error =
      error_of([&] { client_for(server)->device("emulator-5554")->screencap_rgb(); });
  EXPECT_THAT(error, HasSubstr("raw form: adb exec:screencap: closed"));
  EXPECT_THAT(error, HasSubstr("PNG form: PNG capture cut short"));
}

}  // namespace
}  // namespace ravelin
