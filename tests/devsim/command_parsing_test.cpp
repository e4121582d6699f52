/*
 * Checks the two steps that turn the name of an ADB service into a command to run. parse_service()
 * separates the kind of service and its options from the command text, and split_shell_words()
 * cuts such a text into words as sh would. Both are table tests, and both have a counterpart for
 * input that has to be refused instead of being half understood.
 */
#include <gtest/gtest.h>

#include <vector>

#include "devsim/service_request.h"
#include "devsim/shell_words.h"

namespace devsim {
namespace {

TEST(ShellWords, SplitsLikeShForSimpleCommands) {
  struct Case {
    const char* line;
    std::vector<std::string> words;
  };
  // In 'it'\''s' the quote closes, an escaped quote follows and a new quoted part opens, all
  // within one word. Empty quotes make an empty word, while an empty line has none. A backslash
  // before a newline removes both.
  const std::vector<Case> cases = {
      {"input tap 10 20", {"input", "tap", "10", "20"}},
      {"  wm\tsize \n", {"wm", "size"}},
      {"", {}},
      // What `adb exec-out` sends: every argument after the first in single quotes.
      {"screencap '-p'", {"screencap", "-p"}},
      {"input 'swipe' '1.5' '2' '3' '4' '300'", {"input", "swipe", "1.5", "2", "3", "4", "300"}},
      {"echo 'it'\\''s'", {"echo", "it's"}},
      {"echo ''", {"echo", ""}},
      {"echo 'a  b'c", {"echo", "a  bc"}},
      {"echo \"a \\\"b\\\" \\\\ c\"", {"echo", "a \"b\" \\ c"}},
      {"echo \"it's\"", {"echo", "it's"}},
      {"echo a\\ b", {"echo", "a b"}},
      {"echo ';' '|' '$HOME'", {"echo", ";", "|", "$HOME"}},
      {"input \\\n tap", {"input", "tap"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(split_shell_words(c.line), c.words);
  }
}

TEST(ShellWords, RefusesWhatItWouldMisread) {
  // Unclosed quotes, a trailing backslash, and operators or expansions that a real shell would act
  // on. Double quotes do not protect "$", as in sh; the same characters in single quotes are
  // accepted above.
  for (const char* line :
       {"echo 'open", "echo \"open", "echo a\\", "pidof x; reboot", "screencap -p > /sdcard/x.png",
        "a | b", "a && b", "echo $HOME", "echo `id`", "echo \"$HOME\"", "(echo)"}) {
    SCOPED_TRACE(line);
    EXPECT_THROW(split_shell_words(line), ShellSyntaxError);
  }
}

TEST(ServiceRequest, ShellAndExecFormsOfTheAdbCli) {
  struct Case {
    std::string name;
    ServiceRequest::Kind kind;
    bool shell_protocol;
    const char* command;
  };
  // "v2" alone turns the shell protocol on; TERM, raw and pty do not change the result. The first
  // colon ends the service name, so "echo a:b" keeps its own. One NUL at the end is dropped.
  const std::vector<Case> cases = {
      {"shell:wm size", ServiceRequest::Kind::shell, false, "wm size"},
      {"shell,v2,TERM=xterm,raw:input tap 1 2", ServiceRequest::Kind::shell, true, "input tap 1 2"},
      {"shell,raw:getprop", ServiceRequest::Kind::shell, false, "getprop"},
      {"shell,v2,pty:", ServiceRequest::Kind::shell, true, ""},
      {"exec:screencap '-p'", ServiceRequest::Kind::exec, false, "screencap '-p'"},
      {std::string("exec:screencap\0", 15), ServiceRequest::Kind::exec, false, "screencap"},
      {"shell:echo a:b", ServiceRequest::Kind::shell, false, "echo a:b"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto request = parse_service(c.name);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->kind, c.kind);
    EXPECT_EQ(request->shell_protocol, c.shell_protocol);
    EXPECT_EQ(request->command, c.command);
  }
}

TEST(ServiceRequest, OtherServicesAreNotOffered) {
  // A name must match in full and have its colon, so "shellx:ls" and "shell" are refused. A NUL
  // inside the command is refused as well, unlike one at the end.
  for (const std::string& name :
       std::vector<std::string>{"sync:", "reboot:", "framebuffer:", "tcpip:5555", "shellx:ls",
                                "shell", "", std::string("shell:a\0b", 9)}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(parse_service(name));
  }
}

}  // namespace
}  // namespace devsim
