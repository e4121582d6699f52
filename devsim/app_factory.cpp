/*
 * Keeps a table from app name to maker and builds apps from it. Other source files may register
 * while their own constants are initialised, so the table is created on first use, and its mutex
 * guards lookups and changes.
 */
#include "devsim/app_factory.h"

#include <map>
#include <mutex>
#include <stdexcept>

#include "devsim/test_pattern_app.h"

namespace devsim {
namespace {

struct Registry {
  std::mutex mutex;
  std::map<std::string, AppMaker> makers;

  Registry() {
    // Registered here, not from test_pattern_app.cpp: the tests link the static library.
    makers[TEST_PATTERN_APP] = [](const AppOptions& options) {
      return std::make_unique<TestPatternApp>(options);
    };
  }
};

Registry& registry() {
  static Registry instance;
  return instance;
}

}  // namespace

bool register_app(const std::string& name, AppMaker maker) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  return r.makers.emplace(name, std::move(maker)).second;
}

bool has_app(const std::string& name) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  return r.makers.count(name) > 0;
}

std::vector<std::string> app_names() {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  std::vector<std::string> names;
  // The map is ordered by key, so the names come out sorted.
  for (const auto& [name, maker] : r.makers) names.push_back(name);
  return names;
}

std::string default_app_name() { return has_app(GAME_APP) ? GAME_APP : TEST_PATTERN_APP; }

std::unique_ptr<SimApp> make_app(const AppOptions& options) {
  // The maker is copied out and runs after the lock is released; one that called app_names() or
  // has_app() would otherwise deadlock.
  AppMaker maker;
  {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    auto found = r.makers.find(options.name);
    if (found == r.makers.end()) throw std::invalid_argument("unknown app: " + options.name);
    maker = found->second;
  }
  // Static, so the pointer stays valid for as long as an app may keep it.
  static EventLog no_events;
  AppOptions filled = options;
  if (!filled.events) filled.events = &no_events;
  return maker(filled);
}

}  // namespace devsim
