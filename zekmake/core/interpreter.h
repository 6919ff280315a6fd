// interpreter.h -- program entry and main loop, and the process's command line for the built-ins.
#pragma once

int zekmake_main(int argc, char** argv);   // the whole run; returns the exit code

// The command line as the program received it (argument 0 is the program); unlike argc/argv of
// the script these cannot be changed by the script.
int program_argc();
char** program_argv();
bool script_from_stdin();   // the script is read from standard input
