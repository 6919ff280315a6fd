// entry.h -- zekmake_main: one whole run of the tool, as zekmake.exe's main makes it.
#pragma once

// Sets up standard output, makes a fresh context with the built-in library and runs the script of
// the command line; returns the exit code. Nothing of one run outlives it, so it can run again.
int zekmake_main(int argc, char** argv);
