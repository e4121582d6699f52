#pragma once
// Named apps the device can run (`--app NAME`). The test pattern is built in; other apps add
// themselves from their own source files, so adding one edits nothing here:
//
//   // devsim/game/game_registration.cpp
//   namespace { const bool registered = devsim::register_app("game", make_game_app); }
//
// A static library drops object files nobody references, and their registrations with them:
// ravelin-devsim links devsim_lib as a whole archive (see devsim/CMakeLists.txt).
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "devsim/event_log.h"
#include "devsim/sim_app.h"

namespace devsim {

struct AppOptions {
  std::string name;
  int width = 1600;
  int height = 900;
  std::uint64_t seed = 0;
  // How much faster than real time the app's own clock runs (loading screens, animations).
  double speed = 1.0;
  // Where the app writes its ground-truth events; make_app never passes null.
  EventLog* events = nullptr;
  // "--app-option NAME=VALUE" settings for the app to read; an app that does not know one
  // throws std::invalid_argument from its maker.
  std::map<std::string, std::string> settings;
};

using AppMaker = std::function<std::unique_ptr<SimApp>(const AppOptions&)>;

inline constexpr const char* TEST_PATTERN_APP = "test-pattern";
inline constexpr const char* GAME_APP = "game";

// Returns true so that it can initialise a namespace-scope constant. A second app with the
// same name replaces nothing and returns false.
bool register_app(const std::string& name, AppMaker maker);
bool has_app(const std::string& name);
std::vector<std::string> app_names();
// "game" once it is linked in, the test pattern otherwise.
std::string default_app_name();
// Throws std::invalid_argument for a name nobody registered.
std::unique_ptr<SimApp> make_app(const AppOptions& options);

}  // namespace devsim
