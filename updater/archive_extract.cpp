/*
 * Unpacks a ZIP archive into a folder through libzip, entry by entry in index order. Each stored
 * name first goes through sanitize_entry_name, and the result alone decides the path below the
 * destination. Folder entries are created, symbolic links are passed over, and file entries are
 * streamed to disk with their declared size enforced. Every failure found here is thrown as
 * ExtractionError, and what was written before it stays on disk, so the caller must treat the
 * destination as incomplete after an exception.
 */
#include "updater/archive_extract.h"

#include <zip.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "updater/entry_name.h"
#include "updater/utf8_path.h"

namespace ravelin_updater {
namespace {

namespace fs = std::filesystem;

// Unix file type and permission bits, kept in the high half of the external attributes.
constexpr zip_uint32_t UNIX_TYPE_MASK = 0170000;
// A link stored with mode 0120777 gives 0120000 under the type mask, whatever its permission bits
// are.
constexpr zip_uint32_t UNIX_SYMLINK = 0120000;
constexpr zip_uint32_t UNIX_PERMISSION_MASK = 0777;

// Discarding closes the archive without writing anything back, which suits one opened read-only.
struct ArchiveCloser {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct EntryCloser {
  void operator()(zip_file_t* entry) const { zip_fclose(entry); }
};
using ArchiveHandle = std::unique_ptr<zip_t, ArchiveCloser>;
using EntryHandle = std::unique_ptr<zip_file_t, EntryCloser>;

// Names may hold control characters; keep them off the terminal.
std::string printable(std::string_view name) {
  std::string shown(name);
  for (char& c : shown) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
  }
  return "'" + shown + "'";
}

[[noreturn]] void fail_entry(std::string_view name, const std::string& why) {
  throw ExtractionError("cannot extract entry " + printable(name) + ": " + why);
}

// The consistency check makes libzip refuse an archive whose headers disagree with each other,
// before any entry is written.
ArchiveHandle open_archive(const fs::path& archive) {
  int code = 0;
  zip_t* opened = zip_open(path_utf8(archive).c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
  if (opened == nullptr) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    // The text belongs to the error object, so it is copied before zip_error_fini releases it.
    const std::string why = zip_error_strerror(&error);
    zip_error_fini(&error);
    throw ExtractionError("cannot open archive '" + path_utf8(archive) + "': " + why);
  }
  return ArchiveHandle(opened);
}

// Empty when the attributes cannot be read or the entry was not made on Unix, since the high half
// then holds no Unix mode.
std::optional<zip_uint32_t> unix_mode(zip_t* archive, zip_uint64_t index) {
  zip_uint8_t system = 0;
  zip_uint32_t attributes = 0;
  if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) != 0 ||
      system != ZIP_OPSYS_UNIX) {
    return std::nullopt;
  }
  // For example, 0x81ED0000 becomes 0x81ED, which is 0100755: a regular file with permissions
  // 0755.
  return attributes >> 16;
}

void make_folder(const fs::path& folder, std::string_view name) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) fail_entry(name, ec.message());
  if (!fs::is_directory(folder)) fail_entry(name, "a file stands where its folder must go");
}

// Copies at most the declared size; one more read must then see the end, which is also
// where libzip checks the CRC.
void write_entry(zip_t* archive, zip_uint64_t index, zip_uint64_t declared_size,
                 const fs::path& target, std::string_view name) {
  // Opened by index, not by name, so that two entries with the same name are each read as
  // themselves.
  EntryHandle entry(zip_fopen_index(archive, index, 0));
  if (!entry) fail_entry(name, zip_strerror(archive));
  std::ofstream out(target, std::ios::binary | std::ios::trunc);
  if (!out) fail_entry(name, std::strerror(errno));

  std::array<char, 64 * 1024> buffer{};
  zip_uint64_t written = 0;
  while (true) {
    const zip_uint64_t remaining = declared_size - written;
    // Never asks for 0 bytes, because the 0 that came back would look like the end of the entry.
    // With 100000 bytes declared, the requests are 65536, 34464 and then 1, which must return 0.
    const zip_uint64_t wanted =
        remaining == 0 ? 1 : std::min<zip_uint64_t>(buffer.size(), remaining);
    const zip_int64_t got = zip_fread(entry.get(), buffer.data(), wanted);
    if (got < 0) fail_entry(name, zip_file_strerror(entry.get()));
    if (got == 0) break;
    // Checked before the write, so the surplus byte never reaches the file.
    if (written + static_cast<zip_uint64_t>(got) > declared_size) {
      fail_entry(name, "holds more data than it declares");
    }
    out.write(buffer.data(), static_cast<std::streamsize>(got));
    if (!out) fail_entry(name, std::string("write failed: ") + std::strerror(errno));
    written += static_cast<zip_uint64_t>(got);
  }
  if (written != declared_size) fail_entry(name, "holds less data than it declares");
  // Closing flushes what the stream still buffers, so a full disk may show up only here.
  out.close();
  if (!out) fail_entry(name, std::string("write failed: ") + std::strerror(errno));
}

void extract_entry(zip_t* archive, zip_uint64_t index, const fs::path& destination) {
  zip_stat_t stat;
  zip_stat_init(&stat);
  // libzip marks which fields it filled in; the name is used only when its flag is set.
  if (zip_stat_index(archive, index, 0, &stat) != 0 || (stat.valid & ZIP_STAT_NAME) == 0) {
    throw ExtractionError("cannot read archive entry " + std::to_string(index) + ": " +
                          zip_strerror(archive));
  }
  const std::string_view name = stat.name;
  const std::string relative = sanitize_entry_name(name);
  const fs::path target = relative.empty() ? destination : destination / utf8_path(relative);

  // Folders are settled first: a name such as "../" leaves an empty relative path, which here just
  // means the destination itself, while for a file it is an error.
  if (names_folder(name)) {
    make_folder(target, name);
    return;
  }
  if ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD) != 0 && stat.encryption_method != ZIP_EM_NONE) {
    fail_entry(name, "the entry is encrypted");
  }
  const std::optional<zip_uint32_t> mode = unix_mode(archive, index);
  // A link could point anywhere outside the folder; an update has no use for one.
  if (mode && (*mode & UNIX_TYPE_MASK) == UNIX_SYMLINK) return;
  if (relative.empty()) fail_entry(name, "the name leaves no file name");
  // write_entry needs the declared size as its upper bound.
  if ((stat.valid & ZIP_STAT_SIZE) == 0) fail_entry(name, "its size is unknown");

  // An archive may list a file before its folder, or leave the folder out altogether.
  make_folder(target.parent_path(), name);
  if (fs::is_directory(target)) fail_entry(name, "a folder stands where the file must go");
  write_entry(archive, index, stat.size, target, name);
#ifndef _WIN32
  // Executables must stay executable; owner read/write keeps the copy step able to work.
  if (mode && (*mode & UNIX_PERMISSION_MASK) != 0) {
    std::error_code ec;
    // A stored 0555 becomes 0755 and 0444 becomes 0644.
    fs::permissions(target, static_cast<fs::perms>((*mode & UNIX_PERMISSION_MASK) | 0600),
                    fs::perm_options::replace, ec);
    if (ec) fail_entry(name, ec.message());
  }
#endif
}

}  // namespace

// Entries whose names sanitise to the same path overwrite each other, so the one with the highest
// index wins.
void extract_archive(const fs::path& archive, const fs::path& destination) {
  const ArchiveHandle opened = open_archive(archive);
  std::error_code ec;
  fs::create_directories(destination, ec);
  if (ec) {
    throw ExtractionError("cannot create folder '" + path_utf8(destination) + "': " + ec.message());
  }
  const zip_int64_t count = zip_get_num_entries(opened.get(), 0);
  for (zip_int64_t index = 0; index < count; ++index) {
    extract_entry(opened.get(), static_cast<zip_uint64_t>(index), destination);
  }
}

}  // namespace ravelin_updater
