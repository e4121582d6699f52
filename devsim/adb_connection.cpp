/*
 * Plays the device side of one ADB connection. run reads bytes, lets the parser cut them into
 * messages and passes them to handle, which accepts stream commands only after a CNXN. Each
 * accepted OPEN gets a stream and a worker thread that serves it, while the reading thread goes on
 * taking the peer's OKAY and CLSE messages. streams_mutex_ guards both the stream table and the
 * worker list, and send_mutex_ guards the socket's output. A ProtocolError thrown by a handler
 * ends the whole connection in run.
 */
#include "devsim/adb_connection.h"

#include <algorithm>
#include <cstdio>

#include "devsim/service_request.h"
#include "devsim/service_runner.h"

namespace devsim {
namespace {

// The size of one read, not a limit on messages: the parser joins a message that arrives in
// several pieces.
constexpr std::size_t RECEIVE_CHUNK = 64 * 1024;

}  // namespace

// Sent as the payload of our CNXN; the feature list tells the peer which protocol variants it may
// use.
std::string device_banner() {
  return "device::ro.product.name=ravelin_devsim;ro.product.model=Ravelin_Devsim;"
         "ro.product.device=generic_x86_64;features=shell_v2,cmd,stat_v2,ls_v2,fixed_push_mkdir,"
         "apex,abb,fixed_push_symlink_timestamp,abb_exec,remount_shell,track_app";
}

AdbConnection::AdbConnection(Socket socket, Device& device, int id)
    : socket_(std::move(socket)), device_(device), id_(id), peer_(peer_name(socket_)) {}

// Workers hold a pointer to this object, so they must all be joined before its members go away.
AdbConnection::~AdbConnection() {
  drop();
  close_all_streams();
  reap_workers(true);
}

// The flag is set before the shutdown, because the shutdown wakes the receive in run, which then
// reads the flag to report the reason.
void AdbConnection::drop() {
  dropped_ = true;
  socket_.shutdown_both();
}

bool AdbConnection::send(std::uint32_t command, std::uint32_t arg0, std::uint32_t arg1,
                         std::string_view payload) {
  // Encoded before the lock is taken. The lock then keeps a header and its payload together when
  // several threads send at once.
  const std::string header =
      adb::encode_header(command, arg0, arg1, payload, send_checksums_.load());
  std::lock_guard lock(send_mutex_);
  return socket_.send_all(header, payload);
}

void AdbConnection::run() {
  std::string reason = "closed by the server";
  adb::MessageParser parser;
  std::vector<char> buffer(RECEIVE_CHUNK);
  try {
    for (;;) {
      std::size_t received = socket_.receive(buffer.data(), buffer.size());
      if (received == 0) break;
      parser.feed(std::string_view(buffer.data(), received));
      while (auto message = parser.next()) handle(*message);
    }
  } catch (const adb::ProtocolError& error) {
    reason = std::string("protocol error: ") + error.what();
  } catch (const std::exception& error) {
    reason = std::string("internal error: ") + error.what();
  }
  if (reason != "closed by the server") {
    std::fprintf(stderr, "ravelin-devsim: connection %d from %s: %s\n", id_, peer_.c_str(),
                 reason.c_str());
  }
  // Replaces whatever reason was found, since a drop from our side can also surface as a receive
  // error.
  if (dropped_) reason = "dropped";
  socket_.shutdown_both();
  // Streams are closed before the join, which waits for the workers still serving them.
  close_all_streams();
  reap_workers(true);
  device_.events().emit("connection_down", {{"conn", id_}, {"peer", peer_}, {"reason", reason}});
}

void AdbConnection::handle(const adb::Message& message) {
  if (message.command == adb::A_CNXN) return on_connect(message);
  // The server only authenticates devices that ask for it, and TLS is ours to offer.
  if (message.command == adb::A_AUTH || message.command == adb::A_STLS) return;
  if (!online_) {
    throw adb::ProtocolError(adb::command_name(message.command) + " before CNXN");
  }
  switch (message.command) {
    case adb::A_OPEN:
      return on_open(message);
    case adb::A_OKAY:
      return on_okay(message);
    case adb::A_WRTE:
      return on_write(message);
    case adb::A_CLSE:
      return on_close(message);
    default:
      throw adb::ProtocolError("unexpected command " + adb::command_name(message.command));
  }
}

void AdbConnection::on_connect(const adb::Message& message) {
  if (message.arg0 < adb::VERSION_MIN) {
    throw adb::ProtocolError("unsupported protocol version " + std::to_string(message.arg0));
  }
  if (message.arg1 == 0) throw adb::ProtocolError("the peer accepts no payload");
  // A repeated CNXN starts the session over.
  close_all_streams();
  // The smaller limit of both sides counts: an offer above MAX_PAYLOAD is cut down to it, a lower
  // one is kept. Checksums are sent only to peers older than the version that skips them.
  max_payload_ = std::min<std::size_t>(adb::MAX_PAYLOAD, message.arg1);
  send_checksums_ = message.arg0 < adb::VERSION_SKIP_CHECKSUM;
  online_ = true;
  device_.events().emit("connection_up",
                        {{"conn", id_}, {"peer", peer_}, {"maxdata", max_payload_.load()}});
  send(adb::A_CNXN, adb::VERSION_SKIP_CHECKSUM, static_cast<std::uint32_t>(adb::MAX_PAYLOAD),
       device_banner());
}

void AdbConnection::on_open(const adb::Message& message) {
  const std::uint32_t remote_id = message.arg0;
  if (remote_id == 0) throw adb::ProtocolError("OPEN with stream id 0");
  std::string name = message.payload;
  // Only the name for the event loses its closing NUL; parse_service gets the payload as it came.
  if (!name.empty() && name.back() == '\0') name.pop_back();
  auto request = parse_service(message.payload);

  std::shared_ptr<AdbStream> stream;
  if (request) {
    std::lock_guard lock(streams_mutex_);
    if (streams_.size() < MAX_OPEN_STREAMS) {
      const std::uint32_t local_id = next_local_id_++;
      // Zero is not a valid stream id, so after the largest 32-bit value the counter goes on with
      // 1.
      if (next_local_id_ == 0) next_local_id_ = 1;
      stream = std::make_shared<AdbStream>(*this, local_id, remote_id);
      streams_[local_id] = stream;
    }
  }
  nlohmann::json event = {{"conn", id_}, {"service", name}};
  // Either the service was not understood or MAX_OPEN_STREAMS was reached. A CLSE with 0 as our id
  // tells the peer that the open failed; the connection itself goes on.
  if (!stream) {
    event["refused"] = true;
    device_.events().emit("service", event);
    send(adb::A_CLSE, 0, remote_id, {});
    return;
  }
  event["stream"] = stream->local_id();
  device_.events().emit("service", event);
  // The stream is already in the table, so a quick reply finds it. The OKAY goes out before the
  // worker starts, because the peer must learn our id before any data arrives.
  send(adb::A_OKAY, stream->local_id(), remote_id, {});

  // Clears out finished workers at each OPEN, so that a long connection does not collect ended
  // threads.
  reap_workers(false);
  auto done = std::make_shared<std::atomic<bool>>(false);
  std::thread thread([this, stream, done, request = *request] {
    serve_request(request, device_, *stream, max_payload());
    stream->finish();
    {
      std::lock_guard lock(streams_mutex_);
      // Does nothing when a CLSE from the peer has already removed the stream.
      streams_.erase(stream->local_id());
    }
    *done = true;
  });
  std::lock_guard lock(streams_mutex_);
  workers_.push_back({std::move(thread), std::move(done)});
}

// Hands out shared ownership, so the stream stays alive after the lock is released even if another
// thread erases it.
std::shared_ptr<AdbStream> AdbConnection::find_stream(std::uint32_t local_id) {
  std::lock_guard lock(streams_mutex_);
  auto found = streams_.find(local_id);
  return found == streams_.end() ? nullptr : found->second;
}

// An OKAY for a stream that has just ended, or with the wrong peer id, is ignored and not treated
// as a protocol error.
void AdbConnection::on_okay(const adb::Message& message) {
  auto stream = find_stream(message.arg1);
  if (stream && stream->remote_id() == message.arg0) stream->acknowledged();
}

// The ids swap places in the answer: the peer's arg1 is our id and becomes arg0.
void AdbConnection::on_write(const adb::Message& message) {
  // Acknowledged even when nothing reads it (stdin, close-stdin, window size): the server
  // stalls the stream until it gets the OKAY. Our services take no input.
  if (message.arg0 != 0 && message.arg1 != 0) send(adb::A_OKAY, message.arg1, message.arg0, {});
}

void AdbConnection::on_close(const adb::Message& message) {
  std::shared_ptr<AdbStream> stream;
  {
    std::lock_guard lock(streams_mutex_);
    auto found = streams_.find(message.arg1);
    if (found == streams_.end() || found->second->remote_id() != message.arg0) return;
    stream = found->second;
    streams_.erase(found);
  }
  // Called after the lock is released, as in close_all_streams, so that streams_mutex_ is not held
  // during foreign code.
  stream->closed();
}

void AdbConnection::close_all_streams() {
  std::map<std::uint32_t, std::shared_ptr<AdbStream>> streams;
  {
    std::lock_guard lock(streams_mutex_);
    streams.swap(streams_);
  }
  for (auto& [id, stream] : streams) stream->closed();
}

void AdbConnection::reap_workers(bool all) {
  std::vector<Worker> finished;
  {
    std::lock_guard lock(streams_mutex_);
    // Workers to keep move to the front; the rest, finished or all of them, are moved out for
    // joining.
    auto split = std::stable_partition(workers_.begin(), workers_.end(),
                                       [&](const Worker& w) { return !all && !*w.done; });
    std::move(split, workers_.end(), std::back_inserter(finished));
    workers_.erase(split, workers_.end());
  }
  // Joined outside the lock, because a worker needs streams_mutex_ to erase its stream before it
  // can end; holding it here would deadlock.
  for (auto& worker : finished) worker.thread.join();
}

}  // namespace devsim
