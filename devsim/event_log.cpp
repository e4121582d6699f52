/*
 * Writes events as JSON lines to a file opened for appending, so earlier runs stay in it. A lock
 * keeps lines from several threads whole.
 */
#include "devsim/event_log.h"

#include <stdexcept>

namespace devsim {

EventLog::EventLog(const std::string& path) {
  if (path.empty()) return;
  file_ = std::fopen(path.c_str(), "a");
  if (!file_) throw std::runtime_error("cannot open events file " + path);
}

EventLog::~EventLog() {
  if (file_) std::fclose(file_);
}

void EventLog::emit(const std::string& type, nlohmann::json fields) {
  // Setting a named key on an array or a number would throw, so other values give way to an empty
  // object.
  if (!fields.is_object()) fields = nlohmann::json::object();
  fields["type"] = type;
  fields["t"] = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  std::lock_guard lock(mutex_);
  if (!file_) return;
  // Texts come from the peer (command lines, service names): bad UTF-8 must not throw.
  std::string line = fields.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  std::fwrite(line.data(), 1, line.size(), file_);
  std::fflush(file_);
}

}  // namespace devsim
