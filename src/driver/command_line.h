// The program's entry: options, usage text, and the hand-over to the run sequence.
#pragma once

#include "driver/run_settings.h"

void print_usage();
// Parses the arguments after the program name. Returns 0 when the command line parsed (the
// settings then say whether to render, list or print the version), otherwise prints its
// line and returns the exit status (1).
int parse_command_line(int argc, char** argv, run_settings* settings);
// The whole program: parse, run, and return the exit status.
int vornakest_main(int argc, char** argv);
