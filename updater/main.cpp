// RavelinUpdater <archive> <installation folder>: installs a downloaded update and starts
// Ravelin again.
#include <iostream>

#include "updater/process.h"
#include "updater/updater.h"

int main(int argc, char** argv) {
  ravelin_updater::use_utf8_console();
  return ravelin_updater::run_updater(ravelin_updater::program_arguments(argc, argv),
                                      ravelin_updater::real_updater_system(), std::cout, std::cerr);
}
