/*
 * Packs a ChildRecord into one byte string and unpacks it again. Each text ends in a NUL, and each
 * list starts with its length as decimal text, so {"a", ""} becomes "2", "a" and an empty field.
 * The decoder must read fields in the order the encoder wrote them.
 */
#include "tests/windows_wine/child_record.h"

namespace ravelin::wine_test {
namespace {

void put(std::string& out, const std::string& field) {
  out += field;
  out.push_back('\0');
}

void put_list(std::string& out, const std::vector<std::string>& list) {
  put(out, std::to_string(list.size()));
  for (const auto& item : list) put(out, item);
}

class Reader {
 public:
  explicit Reader(const std::string& bytes) : bytes_(bytes) {}

  // A field without its closing NUL counts as missing, so cut-off data is refused; pos_ then stays
  // where it was.
  std::optional<std::string> next() {
    const auto end = bytes_.find('\0', pos_);
    if (end == std::string::npos) return std::nullopt;
    std::string field = bytes_.substr(pos_, end - pos_);
    pos_ = end + 1;
    return field;
  }

  std::optional<std::vector<std::string>> list() {
    const auto count = next();
    // The digits-only test keeps signs and blanks away from stoul, which would accept them.
    if (!count || count->empty() || count->find_first_not_of("0123456789") != std::string::npos)
      return std::nullopt;
    std::vector<std::string> items;
    for (unsigned long i = 0, n = std::stoul(*count); i < n; ++i) {
      auto item = next();
      if (!item) return std::nullopt;
      items.push_back(std::move(*item));
    }
    return items;
  }

  bool at_end() const { return pos_ == bytes_.size(); }

 private:
  // Only a reference: the bytes must outlive the Reader.
  const std::string& bytes_;
  std::size_t pos_ = 0;
};

}  // namespace

std::string encode_record(const ChildRecord& record) {
  std::string out;
  put(out, record.working_folder);
  put_list(out, record.argv);
  put_list(out, record.updater_args);
  return out;
}

std::optional<ChildRecord> decode_record(const std::string& bytes) {
  Reader reader(bytes);
  ChildRecord record;
  auto folder = reader.next();
  auto argv = reader.list();
  auto updater_args = reader.list();
  // Leftover bytes also make the record invalid.
  if (!folder || !argv || !updater_args || !reader.at_end()) return std::nullopt;
  record.working_folder = std::move(*folder);
  record.argv = std::move(*argv);
  record.updater_args = std::move(*updater_args);
  return record;
}

}  // namespace ravelin::wine_test
