#pragma once
// Runs a short python3 script over files, for comparing our output with Python's own.
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "tests/support/temp_folder.h"

namespace ravelin::testing {

// Runs `script` with the file `input` (holding `input_bytes`) and an output file as its two
// arguments; returns the output file's bytes. Throws when python3 fails.
inline std::string run_python(const std::string& script, const std::string& input_bytes) {
  TempFolder folder;
  const auto script_path = folder / "script.py";
  const auto input_path = folder / "input";
  const auto output_path = folder / "output";
  write_file(script_path, script);
  write_file(input_path, input_bytes);
  // Every path is ours, under the temporary folder: nothing in them needs shell quoting.
  const std::string command = std::string(RAVELIN_PYTHON3) + " '" + script_path.string() + "' '" +
                              input_path.string() + "' '" + output_path.string() + "'";
  if (std::system(command.c_str()) != 0) throw std::runtime_error("python3 failed: " + command);
  return read_file(output_path);
}

// json.load of the input file, json.dump(obj, f, indent=4, ensure_ascii=True) to the output.
inline constexpr const char* PYTHON_JSON_ROUND_TRIP = R"(
import json, sys
with open(sys.argv[1], encoding="utf-8-sig") as f:
    obj = json.load(f)
with open(sys.argv[2], "w", encoding="ascii", newline="\n") as f:
    json.dump(obj, f, indent=4, ensure_ascii=True)
)";

}  // namespace ravelin::testing
