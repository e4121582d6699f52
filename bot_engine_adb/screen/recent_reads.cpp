/*
 * Serves digit and free-text reads from a list of earlier pictures where it can, and passes the
 * others to the wrapped reader. A picture is packed into a byte string, which together with the
 * mode is its key. A hit moves to the front of the list; a miss is read, then stored, and entries
 * drop off the back until the byte total fits. One mutex guards the list, the byte total and the
 * read counter.
 */
#include "bot_engine_adb/screen/recent_reads.h"

#include <functional>
#include <string_view>
#include <utility>

namespace ravelin {
namespace {

void append_int(std::string& out, int value) {
  out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

// The picture's size and type, then each run of equal bytes as (byte, length up to 255), row
// after row: two pictures pack alike exactly when their pixels are equal. Over the pixels only,
// so that a view into a larger picture packs as its copy does.
std::string packed_pixels(const cv::Mat& image) {
  std::string out;
  append_int(out, image.rows);
  append_int(out, image.cols);
  append_int(out, image.type());
  const std::size_t row_bytes = static_cast<std::size_t>(image.cols) * image.elemSize();
  bool open = false;
  unsigned char value = 0;
  unsigned char length = 0;
  for (int y = 0; y < image.rows; ++y) {
    const unsigned char* row = image.ptr<unsigned char>(y);
    for (std::size_t i = 0; i < row_bytes; ++i) {
      // A length has one byte, so a run closes at 255: 300 equal bytes become (value, 255),
      // (value, 45). Runs may cross row ends, as the size packed in front settles where rows
      // break.
      if (open && row[i] == value && length < 255) {
        ++length;
        continue;
      }
      if (open) {
        out.push_back(static_cast<char>(value));
        out.push_back(static_cast<char>(length));
      }
      open = true;
      value = row[i];
      length = 1;
    }
  }
  if (open) {
    out.push_back(static_cast<char>(value));
    out.push_back(static_cast<char>(length));
  }
  return out;
}

}  // namespace

RecentReads::RecentReads(std::shared_ptr<OcrReader> reader, std::size_t byte_limit)
    : reader_(std::move(reader)), byte_limit_(byte_limit) {}

std::string RecentReads::remembered(Mode mode, const cv::Mat& image) {
  std::string packed = packed_pixels(image);
  const std::uint64_t hash = std::hash<std::string_view>()(packed);
  {
    std::lock_guard lock(mutex_);
    for (auto it = kept_.begin(); it != kept_.end(); ++it) {
      // The hash only rules entries out quickly; the full comparison decides, so two pictures with
      // colliding hashes never share an answer.
      if (it->mode == mode && it->hash == hash && it->packed == packed) {
        // Splicing relinks the node without copying it, so `it` still points at the entry
        // afterwards.
        kept_.splice(kept_.begin(), kept_, it);
        return it->answer;
      }
    }
    ++reads_;
  }
  // An exception from the reader leaves here with nothing stored, though the read is already
  // counted. Two threads missing the same picture at once both read and store it.
  std::string answer = mode == Mode::digits ? reader_->digits(image) : reader_->text(image);
  Read read{mode, hash, std::move(packed), answer};
  if (read.bytes() > byte_limit_) return answer;
  std::lock_guard lock(mutex_);
  bytes_ += read.bytes();
  kept_.push_front(std::move(read));
  // The new entry fits the limit by itself, so this stops before the list is empty.
  while (bytes_ > byte_limit_) {
    bytes_ -= kept_.back().bytes();
    kept_.pop_back();
  }
  return answer;
}

std::string RecentReads::digits(const cv::Mat& image) { return remembered(Mode::digits, image); }

std::string RecentReads::text(const cv::Mat& image) { return remembered(Mode::text, image); }

std::vector<OcrWord> RecentReads::words(const cv::Mat& image) {
  {
    std::lock_guard lock(mutex_);
    ++reads_;
  }
  return reader_->words(image);
}

std::size_t RecentReads::reads() const {
  std::lock_guard lock(mutex_);
  return reads_;
}

std::size_t RecentReads::bytes_held() const {
  std::lock_guard lock(mutex_);
  return bytes_;
}

}  // namespace ravelin
