// The application as a process: the shell's entry with its own command line.

#include "app/shell/RunApplication.h"

int main(int argc, char** argv) { return runApplication(argc, argv); }
