#pragma once
// Unpacking the update archive.
#include <filesystem>
#include <stdexcept>

namespace ravelin_updater {

class ExtractionError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Writes every entry of the ZIP archive inside destination (created as needed), under its
// sanitised name. Symbolic-link entries are skipped. Throws ExtractionError when the archive
// is missing, is not a ZIP archive, holds an encrypted or damaged entry, holds a file entry
// whose name sanitises to nothing, or when an entry cannot be written (e.g. a file entry
// whose path is a folder already).
void extract_archive(const std::filesystem::path& archive,
                     const std::filesystem::path& destination);

}  // namespace ravelin_updater
