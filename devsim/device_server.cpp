/*
 * Runs a loopback listener on one accept thread and gives each accepted connection a thread of its
 * own. The accept loop polls the listener together with a wake pipe, and between polls it applies
 * queued changes, reopens a port whose offline time is over and joins finished connections. Other
 * threads change a running listener by queueing a function and waiting until the loop has run it.
 * mutex_ guards the queue, its counters, the flags, the port and the connection list, and it is
 * not held while polling or joining.
 */
#include "devsim/device_server.h"

#include <poll.h>

#include <algorithm>
#include <cstdio>

namespace devsim {
namespace {

// Longest wait in poll, so finished connection threads are joined even when nobody connects.
constexpr int REAP_INTERVAL_MS = 500;
constexpr int REOPEN_RETRY_MS = 200;

}  // namespace

// The listener opens before start(), so a port that cannot be opened fails construction. port_ is
// then read back from the socket, which turns a requested 0 into the port the system chose.
DeviceServer::DeviceServer(Device& device, std::uint16_t port)
    : device_(device), port_(port), listener_(listen_on_loopback(port)) {
  port_ = local_port(listener_);
}

DeviceServer::~DeviceServer() { stop(); }

void DeviceServer::start() {
  std::lock_guard lock(mutex_);
  if (running_ || stopping_) return;
  running_ = true;
  device_.events().emit("listen", {{"port", port_}});
  thread_ = std::thread([this] { accept_loop(); });
}

// stopping_ is never cleared, so a second stop() returns at once and a later start() does nothing.
// The accept thread must end first: after the join no new connection can appear, so
// drop_connections() and reap(true) see the complete list, and the listener can be closed from
// this thread.
void DeviceServer::stop() {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    stopping_ = true;
  }
  wake_.wake();
  if (thread_.joinable()) thread_.join();
  applied_.notify_all();
  drop_connections();
  reap(true);
  listener_.close();
}

std::uint16_t DeviceServer::port() const {
  std::lock_guard lock(mutex_);
  return port_;
}

std::size_t DeviceServer::connection_count() const {
  std::lock_guard lock(mutex_);
  return static_cast<std::size_t>(std::count_if(connections_.begin(), connections_.end(),
                                                [](const Running& r) { return !*r.done; }));
}

void DeviceServer::drop_connections() {
  std::lock_guard lock(mutex_);
  for (auto& running : connections_) running.connection->drop();
}

void DeviceServer::go_offline(double seconds) {
  auto until = std::chrono::steady_clock::now() +
               std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                   std::chrono::duration<double>(seconds));
  // The listener closes before the connections drop, otherwise a peer could reconnect in between.
  on_accept_thread([this, until] {
    listener_.close();
    std::lock_guard lock(mutex_);
    offline_until_ = until;
  });
  drop_connections();
}

void DeviceServer::move_to(std::uint16_t port) {
  {
    std::lock_guard lock(mutex_);
    if (offline_until_) {
      // Taken up when the offline time ends.
      port_ = port;
      return;
    }
  }
  // Opened on the calling thread, so a failure throws to the caller while the old listener still
  // serves. The shared_ptr keeps the queued function copyable, as std::function requires, while
  // the socket itself is moved.
  auto fresh = std::make_shared<Socket>(listen_on_loopback(port));
  on_accept_thread([this, fresh] {
    listener_ = std::move(*fresh);
    std::lock_guard lock(mutex_);
    port_ = local_port(listener_);
    offline_until_.reset();
  });
  drop_connections();
  device_.events().emit("listen", {{"port", port}});
}

void DeviceServer::on_accept_thread(std::function<void()> change) {
  std::unique_lock lock(mutex_);
  if (!running_ || stopping_) {
    lock.unlock();
    change();
    return;
  }
  changes_.push_back(std::move(change));
  // Changes run in queue order, so a count is enough to wait on: the fifth request gets ticket 5
  // and returns once applied_count_ reaches 5. A stop ends the wait too.
  const std::uint64_t ticket = ++requested_;
  wake_.wake();
  applied_.wait(lock, [&] { return applied_count_ >= ticket || stopping_; });
}

void DeviceServer::accept_loop() {
  for (;;) {
    std::vector<std::function<void()>> changes;
    {
      std::lock_guard lock(mutex_);
      if (stopping_) return;
      changes.swap(changes_);
    }
    // Run without the lock, because the changes lock mutex_ themselves and it is not recursive.
    for (auto& change : changes) change();
    {
      std::lock_guard lock(mutex_);
      applied_count_ += changes.size();
    }
    applied_.notify_all();
    reopen_if_due();
    reap(false);

    pollfd fds[2] = {{wake_.read_fd(), POLLIN, 0}, {listener_.fd(), POLLIN, 0}};
    const nfds_t count = listener_.valid() ? 2 : 1;
    int timeout = REAP_INTERVAL_MS;
    {
      std::lock_guard lock(mutex_);
      if (offline_until_) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                        *offline_until_ - std::chrono::steady_clock::now())
                        .count();
        // With 120 ms left the poll waits 120 ms, with 3000 ms left it waits 500, and an overdue
        // reopening gives 0.
        timeout = static_cast<int>(std::clamp<long long>(left, 0, REAP_INTERVAL_MS));
      }
    }
    if (::poll(fds, count, timeout) < 0) continue;
    if (fds[0].revents) wake_.drain();
    if (count == 2 && (fds[1].revents & POLLIN)) accept_one();
  }
}

void DeviceServer::reopen_if_due() {
  std::uint16_t port = 0;
  {
    std::lock_guard lock(mutex_);
    if (!offline_until_ || std::chrono::steady_clock::now() < *offline_until_) return;
    port = port_;
  }
  try {
    listener_ = listen_on_loopback(port);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "ravelin-devsim: %s; trying again\n", error.what());
    std::lock_guard lock(mutex_);
    // offline_until_ stays set after a failure, so a later pass of the loop tries again.
    offline_until_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(REOPEN_RETRY_MS);
    return;
  }
  {
    std::lock_guard lock(mutex_);
    offline_until_.reset();
  }
  device_.events().emit("listen", {{"port", port}});
}

void DeviceServer::accept_one() {
  Socket socket = accept_from(listener_);
  if (!socket.valid()) return;
  std::lock_guard lock(mutex_);
  // Finished connections that are not yet joined do not use up a slot.
  const std::size_t live = static_cast<std::size_t>(std::count_if(
      connections_.begin(), connections_.end(), [](const Running& r) { return !*r.done; }));
  if (live >= MAX_CONNECTIONS) return;  // the socket closes here
  auto connection =
      std::make_shared<AdbConnection>(std::move(socket), device_, next_connection_id_++);
  auto done = std::make_shared<std::atomic<bool>>(false);
  // The thread holds its own references to the connection and the flag, so both stay valid when
  // the list moves or erases its entry.
  std::thread thread([connection, done] {
    connection->run();
    *done = true;
  });
  connections_.push_back({std::move(connection), std::move(thread), std::move(done)});
}

void DeviceServer::reap(bool all) {
  std::vector<Running> finished;
  {
    std::lock_guard lock(mutex_);
    auto split = std::stable_partition(connections_.begin(), connections_.end(),
                                       [&](const Running& r) { return !all && !*r.done; });
    std::move(split, connections_.end(), std::back_inserter(finished));
    connections_.erase(split, connections_.end());
  }
  // Joined outside the lock, so a connection that is slow to end does not block the other methods.
  for (auto& running : finished) running.thread.join();
}

}  // namespace devsim
