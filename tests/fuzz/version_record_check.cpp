// The update server's version record and the version texts in it.
#include <nlohmann/json.hpp>

#include "gui_adb/update/version_record.h"
#include "gui_adb/update/version_tuple.h"
#include "tests/fuzz/promise.h"

namespace ravelin::fuzz {
namespace {

bool is_blank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Digit runs split at dots, leading zeros dropped; none when a piece is empty or not digits.
std::optional<std::string> canonical_version(std::string_view text) {
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
  std::string out;
  std::string piece;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == '.') {
      if (piece.empty()) return std::nullopt;
      const std::size_t first = piece.find_first_not_of('0');
      if (!out.empty()) out += '.';
      out += first == std::string::npos ? "0" : piece.substr(first);
      piece.clear();
    } else if (text[i] >= '0' && text[i] <= '9') {
      piece += text[i];
    } else {
      return std::nullopt;
    }
  }
  return out;
}

void check_version_text(std::string_view text) {
  const update::VersionValue value = update::_version_tuple(text);
  const std::optional<std::string> canonical = canonical_version(text);
  require(value.text() == canonical.value_or("0"), "a version text read as another value");
  require(update::_version_tuple(value.text()) == value, "a version's own text reads differently");
  require((value <=> value) == 0, "a version is not equal to itself");
}

// Two versions compare the same way round from either side, and a longer version that starts
// with the shorter one is the larger.
void check_order(std::string_view a_text, std::string_view b_text) {
  const update::VersionValue a = update::_version_tuple(a_text);
  const update::VersionValue b = update::_version_tuple(b_text);
  require((a < b) == (b > a) && (a == b) == (b == a), "version comparison is not antisymmetric");
  require((a < b) + (a == b) + (a > b) == 1, "two versions are neither less, equal nor greater");
  const update::VersionValue extended = update::_version_tuple(a.text() + ".0");
  require(a < extended, "a version is not below itself with \".0\" appended");
}

void check_record(std::string_view body) {
  const nlohmann::json reference = nlohmann::json::parse(body, nullptr, false);
  bool sound = !reference.is_discarded() && reference.is_object();
  if (sound) {
    for (const char* key : {"version", "download_url", "minisig"}) {
      const auto it = reference.find(key);
      if (it != reference.end() && !it->is_string()) sound = false;
    }
  }
  try {
    const update::VersionRecord record = update::parse_version_record(body);
    require(sound, "a body that is no sound version record was accepted");
    const auto text_or = [&](const char* key, const std::string& fallback) {
      const auto it = reference.find(key);
      return it == reference.end() ? fallback : it->get<std::string>();
    };
    require(record.version == text_or("version", "0.0.0"), "version member read wrongly");
    require(record.download_url == text_or("download_url", ""), "download URL read wrongly");
    require(record.minisig.has_value() == reference.contains("minisig") &&
                (!record.minisig || *record.minisig == text_or("minisig", "")),
            "signature member read wrongly");
    check_version_text(record.version);
  } catch (const std::runtime_error&) {
    require(!sound, "a sound version record was refused");
  }
}

}  // namespace

void check_version_record(Input input) {
  const std::string_view text = as_text(input);
  check_record(text);
  check_version_text(text);
  const std::size_t cut = text.find('|');
  if (cut != std::string_view::npos) check_order(text.substr(0, cut), text.substr(cut + 1));
  check_order(text, "1.0.0");
}

}  // namespace ravelin::fuzz
