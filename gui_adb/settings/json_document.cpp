/*
 * Turns settings text into a Json tree and back into text in Python's json.dump layout. Reading
 * runs nlohmann's event parser over a TreeBuilder, which fills the root in place and records why
 * it stopped, so that parse_json_text can raise a JsonSyntaxError with a line and column. Writing
 * walks the tree recursively with a PythonWriter that appends to one string. Integers beyond 64
 * bits cross both halves as tagged binary values: raw_number makes them on the way in, and
 * raw_number_text gives their digits back on the way out.
 */
#include "gui_adb/settings/json_document.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include <fmt/format.h>

#include "gui_adb/settings/python_float_repr.h"

namespace ravelin::settings {
namespace {

// nlohmann reports an integer too long for 64 bits through the float event, so only the source
// text tells the two apart. 18446744073709551616 has none of these characters and is kept as text,
// while 1.5 and 1e3 become doubles.
bool is_integer_text(std::string_view text) {
  return text.find_first_of(".eE") == std::string_view::npos;
}

// Builds the tree from nlohmann's event parser, which hands over the text of every number
// that does not fit 64 bits.
class TreeBuilder final : public nlohmann::json_sax<Json> {
 public:
  explicit TreeBuilder(Json& root) : root_(root) {}

  bool null() override { return put(Json(nullptr)); }
  bool boolean(bool value) override { return put(Json(value)); }
  bool number_integer(number_integer_t value) override { return put(Json(value)); }
  bool number_unsigned(number_unsigned_t value) override { return put(Json(value)); }
  bool number_float(number_float_t value, const string_t& text) override {
    if (is_integer_text(text)) return put(raw_number(text));
    return put(Json(value));
  }
  bool string(string_t& value) override { return put(Json(value)); }
  bool binary(binary_t& value) override { return put(Json::binary(value)); }
  bool start_object(std::size_t) override { return open(Json::object()); }
  // operator[] finds the first member of that name or appends a new null one. A repeated key
  // therefore points at the old member, and its later value overwrites the earlier one in place.
  bool key(string_t& name) override {
    pending_member_ = &(*stack_.back())[name];
    return true;
  }
  bool end_object() override {
    stack_.pop_back();
    return true;
  }
  bool start_array(std::size_t) override { return open(Json::array()); }
  bool end_array() override {
    stack_.pop_back();
    return true;
  }
  // Returning false makes sax_parse return false; the details stay here for parse_json_text. The
  // encoding check relies on the wording of nlohmann's message, so check it when the library is
  // updated.
  bool parse_error(std::size_t position, const std::string&,
                   const nlohmann::detail::exception& error) override {
    error_position_ = position;
    not_utf8_ = std::string_view(error.what()).find("UTF-8") != std::string_view::npos;
    return false;
  }

  std::size_t error_position() const { return error_position_; }
  bool too_deep() const { return too_deep_; }
  bool not_utf8() const { return not_utf8_; }

 private:
  // The writer recurses once per level, so nesting is bounded while reading.
  bool open(Json container) {
    // The stack holds the containers still open, so the 512th level is accepted and the 513th
    // refused. Stopping from here raises no parse_error event, which is why the reason is kept in
    // its own flag.
    if (stack_.size() >= MAX_NESTING_DEPTH) {
      too_deep_ = true;
      return false;
    }
    // The stack needs the address of the container inside the tree, not of the argument, because
    // the following events add to it through that pointer.
    stack_.push_back(put_container(std::move(container)));
    return true;
  }

  // Places a value where the parser stands: the root, the member just named, or the end of
  // the open array. Containers stay put until they close, so the stack's pointers hold.
  Json* put_container(Json value) {
    if (stack_.empty()) {
      root_ = std::move(value);
      return &root_;
    }
    Json& top = *stack_.back();
    // In an object a key event precedes each value, so pending_member_ is set here. A nested
    // object overwrites it with its own members, but the outer object's next value is again
    // announced by a key first.
    if (top.is_object()) {
      *pending_member_ = std::move(value);
      return pending_member_;
    }
    top.push_back(std::move(value));
    return &top.back();
  }
  bool put(Json value) {
    put_container(std::move(value));
    return true;
  }

  Json& root_;
  std::vector<Json*> stack_;
  Json* pending_member_ = nullptr;
  std::size_t error_position_ = 0;
  bool too_deep_ = false;
  bool not_utf8_ = false;
};

void append_code_unit_escape(std::string& out, std::uint32_t unit) {
  out += fmt::format("\\u{:04x}", unit);
}

// Decodes one UTF-8 sequence at `i`, advancing it; throws on a malformed one.
std::uint32_t next_code_point(std::string_view text, std::size_t& i) {
  const auto lead = static_cast<unsigned char>(text[i]);
  std::size_t length = 0;
  std::uint32_t code = 0;
  if (lead < 0x80) {
    ++i;
    return lead;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2;
    code = lead & 0x1Fu;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    code = lead & 0x0Fu;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    code = lead & 0x07u;
  } else {
    throw std::invalid_argument("metin geçerli UTF-8 değil");
  }
  // Tested before the loop so that a sequence cut short by the end of the text is not read past
  // it.
  if (i + length > text.size()) throw std::invalid_argument("metin geçerli UTF-8 değil");
  for (std::size_t k = 1; k < length; ++k) {
    const auto next = static_cast<unsigned char>(text[i + k]);
    if ((next & 0xC0) != 0x80) throw std::invalid_argument("metin geçerli UTF-8 değil");
    code = (code << 6) | (next & 0x3Fu);
  }
  // Smallest code point that needs each length, indexed by length; the first two entries are
  // padding. It refuses overlong forms: the bytes C0 80 decode to 0, which is below 0x80.
  // Surrogates and values above 0x10FFFF are refused as well.
  static constexpr std::uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < smallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
    throw std::invalid_argument("metin geçerli UTF-8 değil");
  }
  i += length;
  return code;
}

void append_string(std::string& out, std::string_view text) {
  out += '"';
  // The header has no increment because next_code_point moves `i` on by one to four bytes.
  for (std::size_t i = 0; i < text.size();) {
    const std::uint32_t code = next_code_point(text, i);
    // Each short escape ends in `continue`, which goes straight to the next code point; only the
    // default case reaches the range tests below.
    switch (code) {
      case '"':
        out += "\\\"";
        continue;
      case '\\':
        out += "\\\\";
        continue;
      case '\n':
        out += "\\n";
        continue;
      case '\r':
        out += "\\r";
        continue;
      case '\t':
        out += "\\t";
        continue;
      case '\b':
        out += "\\b";
        continue;
      case '\f':
        out += "\\f";
        continue;
      default:
        break;
    }
    if (code >= 0x20 && code <= 0x7E) {
      out += static_cast<char>(code);
    } else if (code >= 0x10000) {
      const std::uint32_t offset = code - 0x10000;
      append_code_unit_escape(out, 0xD800 + (offset >> 10));
      append_code_unit_escape(out, 0xDC00 + (offset & 0x3FF));
    } else {
      append_code_unit_escape(out, code);
    }
  }
  out += '"';
}

class PythonWriter {
 public:
  explicit PythonWriter(std::string_view line_end) : line_end_(line_end) {}

  // `depth` is the level of the value itself, 0 for the root. Children are indented one level
  // deeper, and the closing bracket returns to the container's own depth.
  void write(const Json& value, std::size_t depth) {
    switch (value.type()) {
      case Json::value_t::object:
        return write_object(value, depth);
      case Json::value_t::array:
        return write_array(value, depth);
      case Json::value_t::string:
        return append_string(out_, value.get_ref<const std::string&>());
      case Json::value_t::boolean:
        out_ += value.get<bool>() ? "true" : "false";
        return;
      case Json::value_t::null:
        out_ += "null";
        return;
      case Json::value_t::number_integer:
        out_ += std::to_string(value.get<std::int64_t>());
        return;
      // Kept apart from the signed case because values above the signed maximum do not fit
      // int64_t; 18446744073709551615 read that way would come out as -1.
      case Json::value_t::number_unsigned:
        out_ += std::to_string(value.get<std::uint64_t>());
        return;
      case Json::value_t::number_float:
        return write_float(value.get<double>());
      case Json::value_t::binary:
        return write_raw_number(value);
      case Json::value_t::discarded:
        break;
    }
    throw std::invalid_argument("yazılamayan JSON değeri");
  }

  // Moves the text out, so a writer serves for one document.
  std::string take() { return std::move(out_); }

 private:
  // The line end comes before each new line, not after it, so nothing follows the last bracket.
  void new_line(std::size_t depth) {
    out_ += line_end_;
    out_.append(depth * 4, ' ');
  }
  void write_object(const Json& object, std::size_t depth) {
    // An empty container stays on one line, as Python writes it even with an indent.
    if (object.empty()) {
      out_ += "{}";
      return;
    }
    out_ += '{';
    bool first = true;
    // The ordered Json type yields members in insertion order, so a file that was read keeps its
    // key order. The comma goes before every member but the first, which leaves none trailing.
    for (const auto& [name, member] : object.items()) {
      if (!first) out_ += ',';
      first = false;
      new_line(depth + 1);
      append_string(out_, name);
      out_ += ": ";
      write(member, depth + 1);
    }
    new_line(depth);
    out_ += '}';
  }
  void write_array(const Json& array, std::size_t depth) {
    if (array.empty()) {
      out_ += "[]";
      return;
    }
    out_ += '[';
    bool first = true;
    for (const Json& element : array) {
      if (!first) out_ += ',';
      first = false;
      new_line(depth + 1);
      write(element, depth + 1);
    }
    new_line(depth);
    out_ += ']';
  }
  void write_float(double value) {
    // JSON has no form for NaN or infinity, and python_float_repr requires a finite value.
    if (!std::isfinite(value)) throw std::invalid_argument("sonlu olmayan sayı yazılamaz");
    out_ += python_float_repr(value);
  }
  void write_raw_number(const Json& value) {
    // A binary value without the raw number tag has no text form and is refused.
    const auto text = raw_number_text(value);
    if (!text) throw std::invalid_argument("yazılamayan JSON değeri");
    out_ += *text;
  }

  // Only a view: the caller's line end must outlive the writer.
  std::string_view line_end_;
  std::string out_;
};

}  // namespace

Json raw_number(std::string_view text) {
  // Stores one byte per character, a minus sign included. The text is not checked to be a number,
  // and the writer later emits it unchanged.
  return Json::binary(std::vector<std::uint8_t>(text.begin(), text.end()), RAW_NUMBER_SUBTYPE);
}

std::optional<std::string> raw_number_text(const Json& value) {
  if (!value.is_binary()) return std::nullopt;
  const auto& bytes = value.get_binary();
  if (!bytes.has_subtype() || bytes.subtype() != RAW_NUMBER_SUBTYPE) return std::nullopt;
  return std::string(bytes.begin(), bytes.end());
}

Json parse_json_text(std::string_view text) {
  Json root;
  TreeBuilder builder(root);
  // The builder writes through its reference to `root`, so the tree is complete once this returns
  // true. Text left over after the root value also counts as a failure.
  if (Json::sax_parse(text.begin(), text.end(), &builder)) return root;
  // Tested first because this stop leaves no error position to convert.
  if (builder.too_deep()) {
    throw JsonSyntaxError(0, 0, fmt::format("iç içe geçme {} düzeyden derin", MAX_NESTING_DEPTH));
  }

  // nlohmann counts the characters it has read; the fault lies on the last of them.
  const std::size_t offset =
      builder.error_position() == 0 ? 0 : std::min(builder.error_position() - 1, text.size());
  std::size_t line = 1;
  std::size_t line_start = 0;
  for (std::size_t i = 0; i < offset; ++i) {
    if (text[i] == '\n') {
      ++line;
      line_start = i + 1;
    }
  }
  // Columns count bytes, so a two-byte letter earlier in the line adds two.
  const std::size_t column = offset - line_start + 1;
  const char* problem =
      builder.not_utf8() ? "UTF-8 olmayan bir bayt var" : "geçerli bir JSON metni değil";
  throw JsonSyntaxError(line, column,
                        fmt::format("{} (satır {}, sütun {})", problem, line, column));
}

std::string write_python_json(const Json& value, std::string_view line_end) {
  PythonWriter writer(line_end);
  writer.write(value, 0);
  return writer.take();
}

}  // namespace ravelin::settings
