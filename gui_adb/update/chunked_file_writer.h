#pragma once
// Writes a stream into a file in chunks of a fixed size, so a large download never sits in
// memory whole and the disk sees few, large writes.
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "gui_adb/update/file_io.h"

namespace ravelin::update {

inline constexpr std::size_t DOWNLOAD_CHUNK_BYTES = 262144;

class ChunkedFileWriter {
 public:
  // The file is created or truncated only by the first write or by finish().
  explicit ChunkedFileWriter(std::filesystem::path file,
                             std::size_t chunk_bytes = DOWNLOAD_CHUNK_BYTES);

  // Buffers `data`, writing every chunk that is full. Throws std::runtime_error when the file
  // cannot be opened or written.
  void write(std::string_view data);
  // Writes what is left and closes the file (creating it when nothing came at all).
  void finish();

 private:
  void open_if_needed();
  void write_out(const char* data, std::size_t size);

  std::filesystem::path file_;
  std::size_t chunk_bytes_;
  std::string pending_;
  FileHandle out_;
};

}  // namespace ravelin::update
