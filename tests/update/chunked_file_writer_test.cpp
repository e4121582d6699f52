// The download's file writer: whole chunks as they fill, the rest at the end, and the file
// left alone until there is something to write.
#include <gtest/gtest.h>

#include <filesystem>

#include "gui_adb/update/chunked_file_writer.h"
#include "tests/update/temp_folder.h"

namespace ravelin::update {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::TempFolder;
using testing::varied_bytes;
using testing::write_file;

// Checks the file's size after every write, which shows what has reached the disk and what is
// still held in memory.
TEST(ChunkedFileWriter, WritesOnlyWholeChunksUntilFinished) {
  TempFolder temp;
  const fs::path file = temp / "out.zip";
  const std::string data = varied_bytes(2 * DOWNLOAD_CHUNK_BYTES + 1000);
  ChunkedFileWriter writer(file);

  // One byte short of a chunk, so nothing is due yet; the single byte written next completes it.
  writer.write(std::string_view(data).substr(0, DOWNLOAD_CHUNK_BYTES - 1));
  EXPECT_EQ(fs::file_size(file), 0u);  // created, nothing written yet
  writer.write(std::string_view(data).substr(DOWNLOAD_CHUNK_BYTES - 1, 1));
  EXPECT_EQ(fs::file_size(file), DOWNLOAD_CHUNK_BYTES);
  // One piece spanning a chunk boundary and then some.
  writer.write(std::string_view(data).substr(DOWNLOAD_CHUNK_BYTES));
  // The piece held a chunk and 1000 bytes. The chunk is written, and the 1000 bytes wait for
  // finish().
  EXPECT_EQ(fs::file_size(file), 2 * DOWNLOAD_CHUNK_BYTES);
  writer.finish();
  EXPECT_EQ(read_file(file), data);
}

TEST(ChunkedFileWriter, PiecesOfAnySizeComeOutInOrder) {
  TempFolder temp;
  const std::string data = varied_bytes(1000, 7);
  // Against a chunk of 8 bytes these sizes fall below, on and just above the boundary. A piece of
  // 999 covers many chunks at once and leaves a last piece of 1 byte.
  for (std::size_t piece : {1u, 3u, 7u, 8u, 9u, 999u, 1000u}) {
    SCOPED_TRACE(piece);
    const fs::path file = temp / ("out" + std::to_string(piece));
    ChunkedFileWriter writer(file, 8);
    for (std::size_t at = 0; at < data.size(); at += piece)
      writer.write(std::string_view(data).substr(at, piece));
    writer.finish();
    EXPECT_EQ(read_file(file), data);
  }
}

TEST(ChunkedFileWriter, TouchesAnExistingFileOnlyWhenDataComes) {
  TempFolder temp;
  const fs::path file = temp / "out.zip";
  write_file(file, "old archive");
  { ChunkedFileWriter unused(file); }
  // Constructing and destroying a writer without write() or finish() neither creates nor truncates
  // anything.
  EXPECT_EQ(read_file(file), "old archive");

  ChunkedFileWriter empty(file);
  empty.finish();
  EXPECT_EQ(read_file(file), "");  // an empty body truncates

  // The old content is longer than the new, so a file that was not truncated would show its tail
  // after "new".
  write_file(file, "old archive, longer than the new one");
  ChunkedFileWriter writer(file);
  writer.write("new");
  writer.finish();
  EXPECT_EQ(read_file(file), "new");
}

TEST(ChunkedFileWriter, AFileThatCannotBeCreatedIsAnErrorNamingIt) {
  TempFolder temp;
  // A directory already holds the name, so opening it for writing fails, even for a user with
  // every permission.
  const fs::path in_the_way = temp / "_ravelin_update.zip";
  fs::create_directories(in_the_way);
  ChunkedFileWriter writer(in_the_way);
  try {
    // The error comes from the first write, not from the constructor, which stands outside the try
    // block.
    writer.write("data");
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find(in_the_way.string()), std::string::npos) << e.what();
  }
  EXPECT_TRUE(fs::is_directory(in_the_way));
}

TEST(ChunkedFileWriter, AFullDiskIsAWriteError) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  // Linux fails each write to /dev/full with "no space left". With chunks of 4, the 8 bytes are
  // due at once, so write() itself has to report it.
  ChunkedFileWriter writer("/dev/full", 4);
  EXPECT_THROW(writer.write("12345678"), std::runtime_error);
}

}  // namespace
}  // namespace ravelin::update
