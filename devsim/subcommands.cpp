/*
 * Keeps one process-wide table from a name to its usage line and callable. Registration, lookup
 * and listing all reach it through one accessor and hold its mutex while they touch the map.
 */
#include "devsim/subcommands.h"

#include <map>
#include <mutex>

#include "devsim/frame_command.h"

namespace devsim {
namespace {

struct Entry {
  std::string usage;
  Subcommand run;
};

struct Registry {
  std::mutex mutex;
  std::map<std::string, Entry> entries;

  Registry() { entries["frame"] = {FRAME_USAGE, run_frame_command}; }
};

// Built on the first call, so a static initialiser in another source file can register whatever
// the initialisation order.
Registry& registry() {
  static Registry instance;
  return instance;
}

}  // namespace

bool register_subcommand(const std::string& name, const std::string& usage, Subcommand run) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  // A name already taken, "frame" included, keeps its first entry and gives false.
  return r.entries.emplace(name, Entry{usage, std::move(run)}).second;
}

const Subcommand* find_subcommand(const std::string& name) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  auto found = r.entries.find(name);
  // Entries are never removed, so the pointer stays valid.
  return found == r.entries.end() ? nullptr : &found->second.run;
}

std::string subcommand_usage(const std::string& name) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  auto found = r.entries.find(name);
  // An unknown name serves as its own usage line.
  return found == r.entries.end() ? name : found->second.usage;
}

std::vector<std::pair<std::string, std::string>> subcommand_usages() {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  std::vector<std::pair<std::string, std::string>> usages;
  for (const auto& [name, entry] : r.entries) usages.emplace_back(name, entry.usage);
  return usages;
}

}  // namespace devsim
