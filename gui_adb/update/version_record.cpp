/*
 * Turns a server reply into a VersionRecord: it parses the JSON, insists on an object and copies
 * the text members, with malformed input reported as std::runtime_error.
 */
#include "gui_adb/update/version_record.h"

#include <stdexcept>

#include <nlohmann/json.hpp>

namespace ravelin::update {
namespace {

// The member's text, or none when it is absent.
std::optional<std::string> text_member(const nlohmann::json& record, const char* key) {
  const auto it = record.find(key);
  if (it == record.end()) return std::nullopt;
  // A JSON null counts as present, so it is an error here and not an absent member.
  if (!it->is_string())
    throw std::runtime_error(std::string("version record: \"") + key + "\" is not text");
  return it->get<std::string>();
}

}  // namespace

VersionRecord parse_version_record(std::string_view body) {
  nlohmann::json record;
  try {
    record = nlohmann::json::parse(body);
  } catch (const nlohmann::json::exception& e) {
    throw std::runtime_error(std::string("version record is not JSON: ") + e.what());
  }
  // find() on an array or a number gives end(), so without this test such a body would pass as a
  // record of defaults.
  if (!record.is_object()) throw std::runtime_error("version record is not a JSON object");

  VersionRecord result;
  if (auto version = text_member(record, "version")) result.version = *version;
  if (auto url = text_member(record, "download_url")) result.download_url = *url;
  result.minisig = text_member(record, "minisig");
  return result;
}

}  // namespace ravelin::update
