/*
 * Accepts control clients on one thread and serves each on a thread of its own. The accept loop
 * polls the listener and a wake pipe, starts the client threads and joins those that have
 * finished. That loop and stop() share clients_ under mutex_, while a client thread reports its
 * end through its done flag. Only the first stop() does the work; later calls return at once.
 */
#include "devsim/control_server.h"

#include <poll.h>

#include <algorithm>

namespace devsim {

ControlServer::ControlServer(std::uint16_t port, Handler handler, ExitHandler on_exit)
    : listener_(listen_on_loopback(port)),
      port_(local_port(listener_)),
      handler_(std::move(handler)),
      on_exit_(std::move(on_exit)) {}

ControlServer::~ControlServer() { stop(); }

void ControlServer::start() {
  if (!thread_.joinable()) thread_ = std::thread([this] { accept_loop(); });
}

void ControlServer::stop() {
  if (stopping_.exchange(true)) return;
  wake_.wake();
  // The accept thread has to end first, so that no client is added after the loop below has shut
  // the others down. The shutdown gets client threads out of a blocking receive, which lets
  // reap(true) join them.
  if (thread_.joinable()) thread_.join();
  {
    std::lock_guard lock(mutex_);
    for (auto& client : clients_) client.socket->shutdown_both();
  }
  reap(true);
  listener_.close();
}

void ControlServer::accept_loop() {
  while (!stopping_) {
    pollfd fds[2] = {{wake_.read_fd(), POLLIN, 0}, {listener_.fd(), POLLIN, 0}};
    // The timeout of 500 ms lets finished clients be joined even when nobody connects.
    if (::poll(fds, 2, 500) < 0) continue;
    if (fds[0].revents) wake_.drain();
    reap(false);
    if (stopping_ || !(fds[1].revents & POLLIN)) continue;
    auto socket = std::make_shared<Socket>(accept_from(listener_));
    if (!socket->valid()) continue;
    std::lock_guard lock(mutex_);
    if (clients_.size() >= MAX_CLIENTS) {
      socket->send_all("error: too many control clients\n");
      continue;
    }
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::thread thread([this, socket, done] {
      serve(*socket);
      // The entry in clients_ keeps the socket until the thread is reaped, so the shutdown is what
      // ends the connection for the peer now.
      socket->shutdown_both();
      *done = true;
    });
    clients_.push_back({std::move(socket), std::move(thread), std::move(done)});
  }
}

void ControlServer::serve(Socket& socket) {
  std::string pending;
  char buffer[1024];
  for (;;) {
    std::size_t newline;
    while ((newline = pending.find('\n')) != std::string::npos) {
      std::string line = pending.substr(0, newline);
      pending.erase(0, newline + 1);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.find_first_not_of(" \t") == std::string::npos) continue;
      ControlResult result = handler_(line);
      const bool sent =
          socket.send_all(result.ok ? std::string("ok\n") : "error: " + result.error + "\n");
      if (result.exit_requested) {
        on_exit_();
        return;
      }
      if (!sent) return;
    }
    // No newline is left in pending here, so this bounds an unfinished line that would otherwise
    // keep growing.
    if (pending.size() > MAX_LINE_LENGTH) {
      socket.send_all("error: line too long\n");
      return;
    }
    std::size_t received = socket.receive(buffer, sizeof buffer);
    if (received == 0) return;
    pending.append(buffer, received);
  }
}

void ControlServer::reap(bool all) {
  std::vector<Client> finished;
  {
    std::lock_guard lock(mutex_);
    // Clients to keep go to the front. The rest leave the list under the lock but are joined after
    // it is released, so waiting for a thread does not block other users of clients_.
    auto split = std::stable_partition(clients_.begin(), clients_.end(),
                                       [&](const Client& c) { return !all && !*c.done; });
    std::move(split, clients_.end(), std::back_inserter(finished));
    clients_.erase(split, clients_.end());
  }
  for (auto& client : finished) client.thread.join();
}

}  // namespace devsim
