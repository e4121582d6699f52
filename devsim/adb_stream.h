#pragma once
// One open service stream. The service's thread writes; the connection's reader thread
// delivers the peer's OKAY and CLSE. One WRTE is in flight at a time.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string_view>

namespace devsim {

// Where a stream's messages go: the connection, or a test's recorder.
class MessageSender {
 public:
  virtual ~MessageSender() = default;
  // False when the connection is gone.
  virtual bool send(std::uint32_t command, std::uint32_t arg0, std::uint32_t arg1,
                    std::string_view payload) = 0;
  // The most payload one message may carry.
  virtual std::size_t max_payload() const = 0;
};

class AdbStream {
 public:
  AdbStream(MessageSender& sender, std::uint32_t local_id, std::uint32_t remote_id)
      : sender_(sender), local_id_(local_id), remote_id_(remote_id) {}

  std::uint32_t local_id() const { return local_id_; }
  std::uint32_t remote_id() const { return remote_id_; }

  // Sends the bytes as WRTEs, each after the peer acknowledged the previous one. False once the
  // stream is closed; the rest is not sent.
  bool write(std::string_view bytes);
  // Our end of the stream: CLSE, unless the peer closed it first.
  void finish();

  // From the connection's reader thread.
  void acknowledged();
  // The peer closed the stream, or the connection ended.
  void closed();
  bool is_closed() const;

 private:
  MessageSender& sender_;
  const std::uint32_t local_id_;
  const std::uint32_t remote_id_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool awaiting_ack_ = false;
  bool closed_ = false;
};

}  // namespace devsim
