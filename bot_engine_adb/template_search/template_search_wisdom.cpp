/*
 * Keeps FFTW's planning knowledge as one text: a first line naming the library and CPU, then a
 * length-prefixed section for each precision. wisdom_text() builds it and write_wisdom_file()
 * stores it; a later run passes read_wisdom_file()'s result to import_wisdom_text(). The wisdom
 * itself lives in FFTW's process-wide state, so exporting and importing act on whatever the whole
 * program has planned so far. Import checks the entire frame before it hands anything to FFTW.
 */
#include "bot_engine_adb/template_search/template_search_wisdom.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string_view>
#include <system_error>

#include <fftw3.h>
#include <opencv2/core/utility.hpp>

namespace ravelin::template_search {

namespace {

constexpr std::size_t MOST_FILE_BYTES = 4 << 20;

// Wisdom names codelets by the SIMD they use, so it only holds for this FFTW on this kind of CPU.
std::string first_line() {
  std::string line = "Ravelin FFTW wisdom 1; ";
  line += fftw_version;
  line += "; ";
  line += cv::getCPUFeaturesLine();
  line += '\n';
  return line;
}

// FFTW allocates the exported text with malloc and leaves it to the caller, hence free rather than
// delete. A null result becomes an empty string, which still makes a valid section of length 0.
std::string exported(char* text) {
  const std::unique_ptr<char, decltype(&std::free)> owned(text, &std::free);
  return owned ? std::string(owned.get()) : std::string();
}

// The body's byte count stands before it, so the body may hold newlines of its own: name "float"
// and body "abcde" give "float 5", a newline, then "abcde".
void section(std::string& out, std::string_view name, const std::string& body) {
  out += name;
  out += ' ';
  out += std::to_string(body.size());
  out += '\n';
  out += body;
}

// The body of the section `name` at `at`, which then moves past it.
std::optional<std::string> take_section(const std::string& text, std::size_t& at,
                                        std::string_view name) {
  const std::string label = std::string(name) + ' ';
  // `at` must not lie past the end of the text, or compare() throws. A mismatch leaves `at` where
  // it was.
  if (text.compare(at, label.size(), label) != 0) return std::nullopt;
  const std::size_t end_of_line = text.find('\n', at);
  if (end_of_line == std::string::npos) return std::nullopt;
  const std::string digits = text.substr(at + label.size(), end_of_line - at - label.size());
  // Nine digits are at most 999999999, which fits even a 32-bit unsigned long, so stoul below
  // cannot throw.
  if (digits.empty() || digits.size() > 9 ||
      digits.find_first_not_of("0123456789") != std::string::npos) {
    return std::nullopt;
  }
  const std::size_t length = std::stoul(digits);
  const std::size_t start = end_of_line + 1;
  // `start` is at most text.size() because the newline was found inside the text, so the
  // subtraction cannot wrap, as start + length might.
  if (length > text.size() - start) return std::nullopt;
  at = start + length;
  return text.substr(start, length);
}

}  // namespace

std::string wisdom_text() {
  std::string text = first_line();
  section(text, "float", exported(fftwf_export_wisdom_to_string()));
  section(text, "double", exported(fftw_export_wisdom_to_string()));
  return text;
}

bool import_wisdom_text(const std::string& text) {
  const std::string expected = first_line();
  if (text.compare(0, expected.size(), expected) != 0) return false;
  std::size_t at = expected.size();
  const std::optional<std::string> single = take_section(text, at, "float");
  const std::optional<std::string> twofold =
      single ? take_section(text, at, "double") : std::nullopt;
  // Bytes left over after the second section also make the text invalid.
  if (!twofold || at != text.size()) return false;
  if (fftwf_import_wisdom_from_string(single->c_str()) != 0 &&
      fftw_import_wisdom_from_string(twofold->c_str()) != 0) {
    return true;
  }
  // Half taken in is no state to plan from.
  fftwf_forget_wisdom();
  // This also drops wisdom the process had gathered before the call, in both precisions.
  fftw_forget_wisdom();
  return false;
}

std::optional<std::string> read_wisdom_file(const std::filesystem::path& file) {
  std::error_code error;
  const auto size = std::filesystem::file_size(file, error);
  // The size is checked before any reading, so an oversized file is never loaded; exactly 4 MiB
  // still passes.
  if (error || size > MOST_FILE_BYTES) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return text;
}

bool write_wisdom_file(const std::filesystem::path& file, const std::string& text) {
  std::filesystem::path temporary = file;
  temporary += ".new";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << text;
    // Closing flushes the buffer, so a full disk may show only here; the stream is tested
    // afterwards for that reason.
    out.close();
    if (!out) {
      std::error_code ignored;
      std::filesystem::remove(temporary, ignored);
      return false;
    }
  }
  std::error_code error;
  std::filesystem::rename(temporary, file, error);
  if (!error) return true;
  std::error_code ignored;
  std::filesystem::remove(temporary, ignored);
  return false;
}

}  // namespace ravelin::template_search
