// Archive signatures made by Debian's minisign, checked by our own verifier.
#include <gtest/gtest.h>
#include <sodium.h>

#include <cstdint>
#include <optional>
#include <sstream>
#include <vector>

#include "gui_adb/update/archive_signature.h"
#include "gui_adb/update/minisign.h"
#include "tests/update/minisign_tool.h"
#include "tests/update/temp_folder.h"

namespace ravelin::update {
namespace {

namespace fs = std::filesystem;
using testing::make_minisign_keys;
using testing::minisign_sign;
using testing::read_file;
using testing::TempFolder;
using testing::varied_bytes;
using testing::write_file;

// Splits at "\n" and drops it. A last line without a line end counts too, an empty text gives no
// lines, and a "\r" stays part of its line.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Ends the last line with "\n" as well, so it undoes lines_of for a text that ends in one.
std::string joined_lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += line + "\n";
  return text;
}

std::vector<unsigned char> base64_decode(const std::string& text) {
  // Decoded bytes are never more than their base64 characters, so a buffer of the text's length is
  // enough; `size` then tells how much of it was filled. As no end pointer is passed, characters
  // left over after the base64 count as an error.
  std::vector<unsigned char> bytes(text.size());
  std::size_t size = 0;
  if (sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), nullptr, &size,
                        nullptr, sodium_base64_VARIANT_ORIGINAL) != 0)
    throw std::runtime_error("bad base64 in test data");
  bytes.resize(size);
  return bytes;
}

std::string base64_encode(const std::vector<unsigned char>& bytes) {
  // The macro's length includes a terminating zero: 3 bytes become 4 characters, so the buffer is
  // 5 long and is cut back to 4 below.
  std::string text(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(text.data(), text.size(), bytes.data(), bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  text.resize(text.size() - 1);  // the terminating zero
  return text;
}

// Gives each test its own archive of 300000 bytes and two key pairs. `key` comes from `ours`, so
// whatever `theirs` signs has to be refused.
class MinisignTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // sodium_init gives 0 the first time, 1 when it has already been done and -1 on failure, so a
    // repeat in a later test is fine.
    ASSERT_GE(sodium_init(), 0);
    write_file(archive, varied_bytes(300000));
  }

  // The signature line's key id replaced by `id_owner`'s, the rest left as it was.
  std::string with_key_id_of(const std::string& minisig, const MinisignPublicKey& id_owner) {
    auto lines = lines_of(minisig);
    auto raw = base64_decode(lines[1]);
    // The decoded line starts with two bytes naming the algorithm, then come the eight of the key
    // id and then the signature; only the middle part is overwritten.
    std::copy(id_owner.key_id.begin(), id_owner.key_id.end(), raw.begin() + 2);
    lines[1] = base64_encode(raw);
    return joined_lines(lines);
  }

  // `index` counts from 0 and must exist: 0 is the untrusted comment, 1 the signature, 2 the
  // trusted comment and 3 the global signature.
  std::string with_line(const std::string& minisig, std::size_t index, const std::string& line) {
    auto lines = lines_of(minisig);
    lines[index] = line;
    return joined_lines(lines);
  }

  // Members are initialised in the order they are declared: the keys are written into `temp`, and
  // `key` is parsed from `ours`. Another order would use a member before it exists.
  TempFolder temp;
  fs::path archive = temp / "_ravelin_update.zip";
  testing::MinisignKeys ours = make_minisign_keys(temp / "keys", "ours");
  testing::MinisignKeys theirs = make_minisign_keys(temp / "keys", "theirs");
  MinisignPublicKey key = parse_minisign_public_key(ours.public_key_line);
};

TEST_F(MinisignTest, PublicKeyLineGivesMinisignsKeyId) {
  EXPECT_EQ(key_id_text(key.key_id), ours.key_id);
  // Blanks before the key and a line end after it are put up with.
  EXPECT_EQ(key_id_text(parse_minisign_public_key("  " + theirs.public_key_line + "\n").key_id),
            theirs.key_id);
}

TEST(KeyIdText, IsHexLastByteFirstWithoutLeadingZerosAsMinisignWritesIt) {
  // The second id read from its last byte is 01 3E 31 E1 8D E5 08 09. Only the zero at the very
  // front goes, while those inside 08 and 09 stay, giving 13E31E18DE50809. An id of nothing but
  // zeros keeps one digit.
  const std::pair<KeyId, std::string> cases[] = {
      {{0x18, 0x7d, 0xd0, 0x3c, 0x2b, 0x96, 0xeb, 0xbd}, "BDEB962B3CD07D18"},
      {{0x09, 0x08, 0xe5, 0x8d, 0xe1, 0x31, 0x3e, 0x01}, "13E31E18DE50809"},
      {{0xff, 0, 0, 0, 0, 0, 0, 0}, "FF"},
      {{0, 0, 0, 0, 0, 0, 0, 0}, "0"},
  };
  for (const auto& [id, text] : cases) EXPECT_EQ(key_id_text(id), text);
}

TEST_F(MinisignTest, RefusesTextThatIsNoPublicKey) {
  const std::string signature_line = lines_of(minisign_sign(ours, archive, "version:1.1.0"))[1];
  // A public key is 42 bytes, which is 56 base64 characters without padding. Cutting 4 characters
  // leaves 39 bytes and adding 4 makes 45, both still proper base64, so the length has to be
  // checked. A signature line decodes as well, but to 74 bytes.
  const std::string not_keys[] = {
      "",
      "RWQ",
      "not base64 at all!",
      ours.public_key_line.substr(0, ours.public_key_line.size() - 4),
      ours.public_key_line + "AAAA",
      read_file(ours.public_file),  // the whole file, comment line and all
      signature_line,               // a signature's line, not a key's
  };
  for (const auto& text : not_keys) {
    SCOPED_TRACE(text);
    EXPECT_THROW(parse_minisign_public_key(text), SignatureError);
  }
}

// The whole check as the update makes it: first without the archive, then with it.
void verify_whole(const fs::path& file, const std::string& minisig, const MinisignPublicKey& key,
                  const std::string& version) {
  // The inner call runs first and throws on a bad text, key or comment, in which case `file` is
  // never opened. What it returns is all the second step needs to know of the signature.
  verify_update_archive(file, check_archive_signature(minisig, key, version), key);
}

TEST_F(MinisignTest, AGoodSignatureForTheOfferedVersionPassesAndGivesItsSize) {
  // Tabs separate the fields of the trusted comment, and the size is that of the archive written
  // in SetUp.
  const std::string minisig =
      minisign_sign(ours, archive, "version:1.1.0\tsize:300000\tfile:_ravelin_update.zip");
  // Everything but the archive's hash is checked before the archive is fetched.
  EXPECT_EQ(check_archive_signature(minisig, key, "1.1.0").size, 300000u);
  EXPECT_NO_THROW(verify_whole(archive, minisig, key, "1.1.0"));
  // The untrusted comment is not signed: changing it changes nothing.
  EXPECT_NO_THROW(
      verify_whole(archive, with_line(minisig, 0, "untrusted comment: anything"), key, "1.1.0"));
  // Windows line ends in the record's text.
  std::string crlf;
  for (const auto& line : lines_of(minisig)) crlf += line + "\r\n";
  EXPECT_NO_THROW(verify_whole(archive, crlf, key, "1.1.0"));
}

// One row of the table below. `version` is the version on offer, which in some rows differs from
// the signed one; `name` labels a failure.
struct Rejection {
  std::string name;
  std::string minisig;
  fs::path file;
  std::string version;
  std::string reason;  // a piece of the error's message
};

TEST_F(MinisignTest, EveryBadSignatureIsRefusedWithItsReason) {
  const std::string good = minisign_sign(ours, archive, "version:1.1.0\tsize:300000\tfile:x");

  const fs::path tampered = temp / "tampered.zip";
  std::string bytes = read_file(archive);
  // Flips one bit of the middle byte. The file keeps its 300000 bytes, so its size cannot give it
  // away and only the hash can.
  bytes[bytes.size() / 2] = static_cast<char>(bytes[bytes.size() / 2] ^ 0x01);
  write_file(tampered, bytes);

  const std::string by_other_key = minisign_sign(theirs, archive, "version:1.1.0\tsize:300000");
  write_file(temp / "old.zip", varied_bytes(1000, 3));
  // A genuine release in every respect: our key, its own archive and its true size. Only the
  // signed version shows that it is not the one on offer.
  const std::string old_release = minisign_sign(ours, temp / "old.zip", "version:1.0.5\tsize:1000");
  const std::string no_version = minisign_sign(ours, archive, "size:300000\tfile:x");
  // Both fields are validly signed, yet neither the first nor the last is picked: a repeated field
  // is refused, and the same goes for the size below.
  const std::string two_versions =
      minisign_sign(ours, archive, "version:1.1.0\tversion:1.0.5\tsize:300000");
  // As the release tool signed before it named the size.
  const std::string no_size = minisign_sign(ours, archive, "version:1.1.0\tfile:x");
  const std::string two_sizes = minisign_sign(ours, archive, "version:1.1.0\tsize:1\tsize:2");
  // A valid signature by our key for this very archive, refused for its kind alone.
  const std::string legacy = minisign_sign(ours, archive, "version:1.1.0\tsize:300000", true);

  // With our key id put in, the other key's signature gets past the key id comparison. It then
  // fails at the global signature, which covers the signature and the trusted comment, so the
  // reason speaks of an altered comment and not of another key. The comment naming 9.9.9 fails at
  // the same place, before its version is compared. Versions must match as text: 1.1 is not 1.1.0.
  const std::vector<Rejection> cases = {
      {"tampered byte", good, tampered, "1.1.0", "does not match the archive"},
      {"wrong key", by_other_key, archive, "1.1.0", "another key (key id " + theirs.key_id},
      {"other key's signature under our key id", with_key_id_of(by_other_key, key), archive,
       "1.1.0", "trusted comment has been altered"},
      {"trusted comment altered", with_line(good, 2, "trusted comment: version:9.9.9"), archive,
       "1.1.0", "trusted comment has been altered"},
      {"old archive replayed as newer", old_release, temp / "old.zip", "1.1.0",
       "signed for version 1.0.5, not 1.1.0"},
      {"version named differently", good, archive, "1.1", "signed for version 1.1.0, not 1.1"},
      {"no version signed", no_version, archive, "1.1.0", "names no single version"},
      {"two versions signed", two_versions, archive, "1.1.0", "names no single version"},
      {"no size signed", no_size, archive, "1.1.0", "names no single archive size"},
      {"two sizes signed", two_sizes, archive, "1.1.0", "names no single archive size"},
      {"legacy signature", legacy, archive, "1.1.0", "legacy"},
      {"empty text", "", archive, "1.1.0", "not in minisign's format"},
      {"three lines", joined_lines({lines_of(good)[0], lines_of(good)[1], lines_of(good)[2]}),
       archive, "1.1.0", "not in minisign's format"},
      {"signature line cut", with_line(good, 1, lines_of(good)[1].substr(4)), archive, "1.1.0",
       "not in minisign's format"},
      {"global signature not base64", with_line(good, 3, "!!!!"), archive, "1.1.0",
       "not in minisign's format"},
      {"no trusted comment prefix", with_line(good, 2, "version:1.1.0\tfile:x"), archive, "1.1.0",
       "not in minisign's format"},
      {"extra line", good + "more\n", archive, "1.1.0", "not in minisign's format"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Caught by hand because the message is examined too. An exception of another type is not
    // caught here and fails the test.
    try {
      verify_whole(c.file, c.minisig, key, c.version);
      ADD_FAILURE() << "accepted";
    } catch (const SignatureError& e) {
      EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
    }
  }
}

// The signature is good for the offered version, so the check gets as far as opening the file. The
// message must then hold the full path.
TEST_F(MinisignTest, AnUnreadableArchiveIsAnErrorNamingIt) {
  const std::string good = minisign_sign(ours, archive, "version:1.1.0\tsize:300000");
  const fs::path missing = temp / "gone.zip";
  try {
    verify_whole(missing, good, key, "1.1.0");
    FAIL() << "accepted";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find(missing.string()), std::string::npos) << e.what();
  }
}

// The name has to stand at the start of a tab-separated field, so "file:version:1.2.0" is a field
// called file. A version that is there but empty gives an empty string, while a missing or
// repeated one gives no value.
TEST(SignedVersion, IsTheOneVersionFieldOfTheTrustedComment) {
  EXPECT_EQ(signed_version("version:1.2.0"), "1.2.0");
  EXPECT_EQ(signed_version("timestamp:1\tversion:1.2.0\tfile:a.zip"), "1.2.0");
  EXPECT_EQ(signed_version("version:"), "");
  EXPECT_EQ(signed_version(""), std::nullopt);
  EXPECT_EQ(signed_version("file:version:1.2.0"), std::nullopt);
  EXPECT_EQ(signed_version("version 1.2.0"), std::nullopt);
  EXPECT_EQ(signed_version("version:1.2.0\tversion:1.2.0"), std::nullopt);
}

// Digits alone are accepted: no sign, blank or unit. 18446744073709551615 is the largest 64-bit
// number, and one more must give no value instead of wrapping round to 0. Unlike an empty version,
// an empty size gives no value.
TEST(SignedSize, IsTheOneDecimalSizeFieldOfTheTrustedComment) {
  const std::pair<std::string, std::optional<std::uint64_t>> cases[] = {
      {"size:0", 0},
      {"version:1.2.0\tsize:734003\tfile:a.zip", 734003},
      {"size:18446744073709551615", UINT64_MAX},
      {"size:18446744073709551616", std::nullopt},  // one more than 64 bits hold
      {"size:", std::nullopt},
      {"size:-1", std::nullopt},
      {"size:+5", std::nullopt},
      {"size: 5", std::nullopt},
      {"size:5 MB", std::nullopt},
      {"sizes:5", std::nullopt},
      {"file:size:5", std::nullopt},
      {"size:5\tsize:5", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [comment, size] : cases) EXPECT_EQ(signed_size(comment), size) << comment;
}

}  // namespace
}  // namespace ravelin::update
