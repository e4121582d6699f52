/*
 * Runs the minisign program to make key pairs and to sign files, then reads back the text files it
 * has written. The keys from make_minisign_keys carry the path of the secret key that
 * minisign_sign passes on. A signature is written beside the signed file, so signing that file
 * again replaces it; callers keep the returned text.
 */
#include "tests/update/minisign_tool.h"

#include <sstream>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/update/temp_folder.h"

namespace ravelin::update::testing {

namespace fs = std::filesystem;

MinisignKeys make_minisign_keys(const fs::path& folder, const std::string& name) {
  fs::create_directories(folder);
  MinisignKeys keys{folder / (name + ".pub"), folder / (name + ".key"), "", ""};
  // -W makes a key without a password, so nothing waits for input; -f lets existing key files be
  // replaced.
  ravelin::testing::run_checked({RAVELIN_MINISIGN, "-G", "-W", "-f", "-p",
                                 keys.public_file.string(), "-s", keys.secret_file.string()});
  std::istringstream lines(read_file(keys.public_file));
  std::string comment;
  std::getline(lines, comment);
  std::getline(lines, keys.public_key_line);
  // The id is the last word of the comment line: "public key 13E31E18DE50809" gives
  // 13E31E18DE50809.
  keys.key_id = comment.substr(comment.rfind(' ') + 1);
  return keys;
}

std::string minisign_sign(const MinisignKeys& keys, const fs::path& file,
                          const std::string& trusted_comment, bool legacy) {
  const fs::path signature = file.string() + ".minisig";
  std::vector<std::string> command = {RAVELIN_MINISIGN,
                                      "-S",
                                      "-s",
                                      keys.secret_file.string(),
                                      "-m",
                                      file.string(),
                                      "-x",
                                      signature.string(),
                                      "-t",
                                      trusted_comment};
  if (legacy) command.push_back("-l");
  ravelin::testing::run_checked(command);
  return read_file(signature);
}

}  // namespace ravelin::update::testing
