/*
 * Passes the command line to devsim_main and returns its exit code.
 */
#include "devsim/devsim_main.h"

int main(int argc, char** argv) { return devsim::devsim_main(argc, argv); }
