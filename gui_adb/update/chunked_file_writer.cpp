/*
 * Collects incoming pieces in one buffer and writes it out each time it is exactly full; finish()
 * writes the shorter rest and closes the file. Both public calls open the file on demand, so
 * finish() must come last: a later write() would open and truncate the file again.
 */
#include "gui_adb/update/chunked_file_writer.h"

#include <algorithm>
#include <cerrno>
#include <stdexcept>

namespace ravelin::update {

ChunkedFileWriter::ChunkedFileWriter(std::filesystem::path file, std::size_t chunk_bytes)
    : file_(std::move(file)), chunk_bytes_(chunk_bytes) {
  pending_.reserve(chunk_bytes_);
}

void ChunkedFileWriter::write(std::string_view data) {
  open_if_needed();
  while (!data.empty()) {
    // With chunks of 10 bytes and 7 pending, a piece of 5 gives 3 to fill the chunk and leaves 2
    // pending.
    const std::size_t take = std::min(data.size(), chunk_bytes_ - pending_.size());
    pending_.append(data.substr(0, take));
    data.remove_prefix(take);
    if (pending_.size() == chunk_bytes_) {
      write_out(pending_.data(), pending_.size());
      pending_.clear();
    }
  }
}

void ChunkedFileWriter::finish() {
  open_if_needed();
  if (!pending_.empty()) write_out(pending_.data(), pending_.size());
  pending_.clear();
  // Released first, so the handle's deleter does not close the file a second time.
  std::FILE* file = out_.release();
  if (std::fclose(file) != 0) throw std::runtime_error(file_error("cannot write", file_, errno));
}

void ChunkedFileWriter::open_if_needed() {
  if (out_) return;
  out_ = open_file(file_, "wb");
  if (!out_) throw std::runtime_error(file_error("cannot create", file_, errno));
}

void ChunkedFileWriter::write_out(const char* data, std::size_t size) {
  if (std::fwrite(data, 1, size, out_.get()) != size || std::fflush(out_.get()) != 0)
    throw std::runtime_error(file_error("cannot write", file_, errno));
}

}  // namespace ravelin::update
