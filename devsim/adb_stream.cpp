/*
 * Splits a service's output into payload-sized messages and blocks its thread after each until the
 * peer answers. The writer sleeps on changed_; acknowledged() and closed() change the flags under
 * mutex_ and then wake it. Once closed_ is set it stays set, and later writes fail.
 */
#include "devsim/adb_stream.h"

#include <algorithm>

#include "devsim/adb_message.h"

namespace devsim {

bool AdbStream::write(std::string_view bytes) {
  const std::size_t chunk_limit = std::max<std::size_t>(sender_.max_payload(), 1);
  while (!bytes.empty()) {
    const std::string_view chunk = bytes.substr(0, chunk_limit);
    {
      std::lock_guard lock(mutex_);
      if (closed_) return false;
      // Set before sending, because the OKAY can arrive before send() returns; setting it
      // afterwards would wipe out that answer and leave the wait below hanging.
      awaiting_ack_ = true;
    }
    if (!sender_.send(adb::A_WRTE, local_id_, remote_id_, chunk)) {
      closed();
      return false;
    }
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return !awaiting_ack_ || closed_; });
    if (closed_) return false;
    bytes.remove_prefix(chunk.size());
  }
  std::lock_guard lock(mutex_);
  return !closed_;
}

void AdbStream::finish() {
  {
    std::lock_guard lock(mutex_);
    if (closed_) return;
    closed_ = true;
  }
  // Sent without mutex_ held. closed_ is already set, so a second finish() sends no second CLSE.
  sender_.send(adb::A_CLSE, local_id_, remote_id_, {});
  changed_.notify_all();
}

void AdbStream::acknowledged() {
  {
    std::lock_guard lock(mutex_);
    awaiting_ack_ = false;
  }
  changed_.notify_all();
}

void AdbStream::closed() {
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
  }
  changed_.notify_all();
}

bool AdbStream::is_closed() const {
  std::lock_guard lock(mutex_);
  return closed_;
}

}  // namespace devsim
