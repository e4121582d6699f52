/*
 * Builds an archive from plain ZipEntry values, applying mode, compression and encryption only
 * where an entry asks for them. Any libzip error becomes an exception, so a test does not go on
 * with an incomplete archive.
 */
#include "tests/updater/zip_builder.h"

#include <zip.h>

#include <stdexcept>

namespace ravelin_updater::testing {

ZipEntry file_entry(std::string name, std::string data) {
  ZipEntry entry;
  entry.name = std::move(name);
  entry.data = std::move(data);
  return entry;
}

// The name has to bring its own trailing slash, as in "images_adb/", since nothing else here marks
// the entry as a folder.
ZipEntry folder_entry(std::string name) { return file_entry(std::move(name), ""); }

ZipEntry symlink_entry(std::string name, std::string target) {
  ZipEntry entry = file_entry(std::move(name), std::move(target));
  // The file type bits for a symbolic link plus rwx for everyone; the entry's data is the link
  // target.
  entry.unix_mode = 0120777;
  return entry;
}

void write_zip(const std::filesystem::path& archive, const std::vector<ZipEntry>& entries) {
  std::filesystem::create_directories(archive.parent_path());
  int code = 0;
  zip_t* zip = zip_open(archive.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  if (zip == nullptr) throw std::runtime_error("zip_open failed");
  // Copies the message before zip_discard, which frees the archive the text belongs to.
  auto fail = [&](const std::string& what) {
    const std::string why = zip_strerror(zip);
    zip_discard(zip);
    throw std::runtime_error(what + ": " + why);
  };
  for (const ZipEntry& entry : entries) {
    // zip_close reads the buffers, so they must outlive this loop: entries does.
    zip_source_t* source = zip_source_buffer(zip, entry.data.data(), entry.data.size(), 0);
    if (source == nullptr) fail("zip_source_buffer");
    const zip_int64_t index = zip_file_add(zip, entry.name.c_str(), source, ZIP_FL_ENC_RAW);
    if (index < 0) {
      // The archive takes over the source only when zip_file_add succeeds, so it has to be freed
      // here.
      zip_source_free(source);
      fail("zip_file_add " + entry.name);
    }
    const auto at = static_cast<zip_uint64_t>(index);
    // The Unix mode belongs in the upper 16 bits of the attributes: 0100755 is 0x81ED and becomes
    // 0x81ED0000.
    if (entry.unix_mode != 0 &&
        zip_file_set_external_attributes(zip, at, 0, ZIP_OPSYS_UNIX, entry.unix_mode << 16) != 0) {
      fail("zip_file_set_external_attributes");
    }
    if (entry.stored && zip_set_file_compression(zip, at, ZIP_CM_STORE, 0) != 0) {
      fail("zip_set_file_compression");
    }
    if (!entry.password.empty() &&
        zip_file_set_encryption(zip, at, ZIP_EM_AES_256, entry.password.c_str()) != 0) {
      fail("zip_file_set_encryption");
    }
  }
  // The file is written only here. A failed close leaves the archive open, so fail can still read
  // the error and discard it.
  if (zip_close(zip) != 0) fail("zip_close");
}

}  // namespace ravelin_updater::testing
