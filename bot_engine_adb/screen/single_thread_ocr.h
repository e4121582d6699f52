#pragma once
// Debian's Tesseract runs OpenMP, which makes every read about five times slower unless
// OMP_THREAD_LIMIT=1 is in the environment when the process starts: the OpenMP runtime reads it
// when it is loaded, so setting it later inside main is too late.

namespace ravelin {

// Call first thing in main. When OMP_THREAD_LIMIT is not "1", sets it and re-executes the
// program once with the same arguments; returns only when the variable was in force at start
// (or when the re-execution is impossible, and then the program runs on, just slower).
void ensure_single_thread_ocr(int argc, char** argv);

// Whether OMP_THREAD_LIMIT=1 was in this process's environment when it started.
bool single_thread_ocr_in_force();

}  // namespace ravelin
