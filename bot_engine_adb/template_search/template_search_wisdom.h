#pragma once
// What FFTW has learnt about fast plans, as the text of a file kept between runs.
#include <filesystem>
#include <optional>
#include <string>

namespace ravelin::template_search {

// All the wisdom of both precisions, under a first line that names this machine's FFTW and CPU.
std::string wisdom_text();

// Takes in wisdom_text()'s output of an earlier run. False, with no wisdom taken in, for text
// that is corrupt or was written by another FFTW or on another kind of CPU.
bool import_wisdom_text(const std::string& text);

// The file's text; none when it is missing, unreadable or far too large to be wisdom.
std::optional<std::string> read_wisdom_file(const std::filesystem::path& file);

// Through a temporary file beside it and a rename, so that a failed write leaves the old one.
// False when it could not be written.
bool write_wisdom_file(const std::filesystem::path& file, const std::string& text);

}  // namespace ravelin::template_search
