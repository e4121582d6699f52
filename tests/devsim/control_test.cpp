/*
 * Tests the commands that inject faults into a running device, first by calling them directly and
 * then through the control socket. A line goes from the client to the control server, which hands
 * it to the command object; that acts on the device or its ADB server and logs the outcome. The
 * tests look at three places for the effect: the returned result or answer, the state of the
 * device, and the event log.
 */
#include <gtest/gtest.h>

#include <poll.h>

#include <atomic>

#include "device_fixture.h"
#include "devsim/control_commands.h"
#include "devsim/control_server.h"
#include "devsim/device_server.h"

namespace devsim::testing {
namespace {

using namespace std::chrono_literals;

// server_ is declared before commands_ because commands_ is constructed with a reference to it.
// Port 0 lets the system choose, so tests can run side by side.
class ControlTest : public DeviceFixture {
 protected:
  ControlTest() : server_(device_, 0), commands_(device_, server_) { server_.start(); }
  DeviceServer server_;
  ControlCommands commands_;
};

TEST_F(ControlTest, RefusesMalformedCommandsWithAReason) {
  struct Case {
    const char* line;
    const char* error;
  };
  // The limits themselves are part of the message: 65536 is one above the highest port, and 1e9 is
  // a valid number outside the range. "inf" must not get through as a number of seconds either.
  const std::vector<Case> cases = {
      {"offline", "usage: offline SECONDS (0 to 86400)"},
      {"offline -1", "usage: offline SECONDS (0 to 86400)"},
      {"offline soon", "usage: offline SECONDS (0 to 86400)"},
      {"offline 1e9", "usage: offline SECONDS (0 to 86400)"},
      {"offline inf", "usage: offline SECONDS (0 to 86400)"},
      {"boot 1 2", "usage: boot SECONDS (0 to 86400)"},
      {"move-port 0", "usage: move-port PORT (1 to 65535)"},
      {"move-port 65536", "usage: move-port PORT (1 to 65535)"},
      {"move-port", "usage: move-port PORT (1 to 65535)"},
      {"drop-adb now", "drop-adb takes no arguments"},
      {"exit 0", "exit takes no arguments"},
      {"self-destruct", "unknown command: self-destruct"},
      {"   ", "empty command"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    ControlResult result = commands_.execute(c.line, "control");
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error, c.error);
    EXPECT_FALSE(result.exit_requested);
  }
  // A refused command must leave the device as it was, and is logged as an error, not as a fault.
  EXPECT_TRUE(device_.booted());
  EXPECT_TRUE(events_of_type(events_path_, "fault").empty());
  EXPECT_EQ(events_of_type(events_path_, "command_error").size(), cases.size());
}

TEST_F(ControlTest, AppliesDeviceFaultsAndPassesTheRestToTheApp) {
  EXPECT_TRUE(commands_.execute("boot 30", "control").ok);
  EXPECT_FALSE(device_.booted());
  EXPECT_TRUE(commands_.execute("boot 0", "control").ok);
  EXPECT_TRUE(device_.booted());

  EXPECT_TRUE(commands_.execute("garble-capture", "scenario").ok);
  EXPECT_TRUE(device_.take_capture_fault());

  shell("monkey -p com.supercell.clashofclans 1");
  ASSERT_EQ(shell("pidof com.supercell.clashofclans").status, 0);
  EXPECT_TRUE(commands_.execute("  crash-game ", "control").ok);
  EXPECT_EQ(shell("pidof com.supercell.clashofclans").status, 1);

  ControlResult exit = commands_.execute("exit", "control");
  EXPECT_TRUE(exit.ok);
  EXPECT_TRUE(exit.exit_requested);

  auto faults = events_of_type(events_path_, "fault");
  // The five are boot 30, boot 0, garble-capture, crash-game and exit, in this order; the shell
  // commands in between are not faults. Arguments are logged as the strings that were typed.
  ASSERT_EQ(faults.size(), 5u);
  EXPECT_EQ(faults[0]["fault"], "boot");
  EXPECT_EQ(faults[0]["args"], nlohmann::json::array({"30"}));
  EXPECT_EQ(faults[0]["source"], "control");
  EXPECT_EQ(faults[2]["source"], "scenario");
  EXPECT_EQ(faults[3]["fault"], "crash-game");
}

TEST_F(ControlTest, MovePortThatCannotListenIsAnError) {
  // Keeps the port occupied while move-port tries to listen on it.
  Socket taken = listen_on_loopback(0);
  ControlResult result =
      commands_.execute("move-port " + std::to_string(local_port(taken)), "control");
  EXPECT_FALSE(result.ok);
  EXPECT_NE(result.error.find("cannot listen"), std::string::npos) << result.error;
}

// A client of the control socket.
class ControlClient {
 public:
  explicit ControlClient(std::uint16_t port) : socket_(connect_to_loopback(port)) {}
  bool valid() const { return socket_.valid(); }
  void send(std::string_view bytes) { socket_.send_all(bytes); }
  // Everything until `lines` newlines arrived, the peer closed, or a second passed.
  std::string read_lines(int lines) {
    std::string text;
    const auto deadline = std::chrono::steady_clock::now() + 2s;
    // Each poll lasts 100 ms at most, so a silent server cannot hold the loop past its deadline. A
    // read takes what is there, so the result may contain more lines than were asked for.
    while (std::count(text.begin(), text.end(), '\n') < lines &&
           std::chrono::steady_clock::now() < deadline) {
      pollfd fd{socket_.fd(), POLLIN, 0};
      if (::poll(&fd, 1, 100) <= 0) continue;
      char buffer[512];
      std::size_t got = socket_.receive(buffer, sizeof buffer);
      if (got == 0) break;
      text.append(buffer, got);
    }
    return text;
  }
  // A closed connection becomes readable and then yields 0 bytes. Answers have to be read before
  // this call, because a waiting byte would count as still open.
  bool closed_by_server() {
    pollfd fd{socket_.fd(), POLLIN, 0};
    if (::poll(&fd, 1, 2000) <= 0) return false;
    char byte;
    return socket_.receive(&byte, 1) == 0;
  }

 private:
  Socket socket_;
};

class ControlServerTest : public ControlTest {
 protected:
  ControlServerTest()
      : control_(
            0, [this](std::string_view line) { return commands_.execute(line, "control"); },
            [this] { exits_++; }) {
    control_.start();
  }
  std::atomic<int> exits_{0};
  // Declared last, so that it is destroyed first: its callbacks use commands_ and exits_ through
  // `this`. They run while the test itself waits on the socket, hence the atomic counter.
  ControlServer control_;
};

TEST_F(ControlServerTest, AnswersEachLineOkOrError) {
  ControlClient client(control_.port());
  ASSERT_TRUE(client.valid());
  // Split across sends, with CRLF and blank lines.
  client.send("boot 5\r\nno-such");
  client.send("-thing\n\n   \ngarble-capture\n");
  // Three answers for five lines: the unknown command is put together from two sends, and blank
  // lines get no answer.
  EXPECT_EQ(client.read_lines(3), "ok\nerror: unknown command: no-such-thing\nok\n");
  EXPECT_FALSE(device_.booted());
  EXPECT_TRUE(device_.take_capture_fault());

  // The first client is still connected, so the server must not be tied to one at a time.
  ControlClient second(control_.port());
  second.send("boot 0\n");
  EXPECT_EQ(second.read_lines(1), "ok\n");
}

TEST_F(ControlServerTest, ExitIsAnsweredBeforeTheProcessIsToldToEnd) {
  ControlClient client(control_.port());
  client.send("exit\nboot 9\n");
  // Asks for two lines so that an answer to "boot 9" would show up; the read ends without one when
  // the peer closes or the time is up.
  EXPECT_EQ(client.read_lines(2), "ok\n");
  EXPECT_EQ(exits_, 1);
  EXPECT_TRUE(device_.booted());  // nothing after exit runs
}

TEST_F(ControlServerTest, AnEndlessLineIsRefusedAndTheClientClosed) {
  ControlClient client(control_.port());
  // No newline is sent, so the server has to give up on length alone instead of collecting the
  // line for ever.
  client.send(std::string(ControlServer::MAX_LINE_LENGTH + 10, 'x'));
  EXPECT_EQ(client.read_lines(1), "error: line too long\n");
  EXPECT_TRUE(client.closed_by_server());
  // Refusing one client must not stop the server from serving the next.
  ControlClient next(control_.port());
  next.send("boot 0\n");
  EXPECT_EQ(next.read_lines(1), "ok\n");
}

}  // namespace
}  // namespace devsim::testing
