#include "bot_engine_adb/screen/single_thread_ocr.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace ravelin {
namespace {

constexpr const char* VARIABLE = "OMP_THREAD_LIMIT";

bool variable_is_one() {
  const char* value = std::getenv(VARIABLE);
  return value != nullptr && std::strcmp(value, "1") == 0;
}

}  // namespace

bool single_thread_ocr_in_force() {
#ifdef __linux__
  // The environment block the process was started with; setenv() does not change it.
  std::ifstream in("/proc/self/environ", std::ios::binary);
  const std::string block((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string wanted = std::string(VARIABLE) + "=1";
  std::size_t start = 0;
  while (start < block.size()) {
    std::size_t end = block.find('\0', start);
    if (end == std::string::npos) end = block.size();
    if (block.compare(start, end - start, wanted) == 0) return true;
    start = end + 1;
  }
  return false;
#else
  return variable_is_one();
#endif
}

void ensure_single_thread_ocr(int argc, char** argv) {
  if (variable_is_one()) return;
#ifdef _WIN32
  _putenv_s(VARIABLE, "1");
  (void)argc;
  (void)argv;
#else
  setenv(VARIABLE, "1", 1);
  if (argc < 1 || argv == nullptr || argv[0] == nullptr) return;
#ifdef __linux__
  execv("/proc/self/exe", argv);
#endif
  execvp(argv[0], argv);
  // Still here: the program could not be started again. Run on with the slower OCR.
  std::fprintf(stderr, "warning: could not restart with %s=1 (%s); OCR will be slower\n", VARIABLE,
               std::strerror(errno));
#endif
}

}  // namespace ravelin
