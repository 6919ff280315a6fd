// launch.h -- how kickoff turns a short path into the parameter and working directory of the tool.
#pragma once
#include <cstddef>

// The short-path buffer: 255 characters, the terminating zero included.
constexpr std::size_t kShortPathSize = 255;

struct LaunchParts {
  char directory[kShortPathSize];   // working directory of the tool; empty for the current one
  // The file name, quoted when it holds a blank or a quote: every quote may gain a backslash.
  char parameters[2 * kShortPathSize + 2];
};

// The first argument of a command line whose first word names the program. Arguments are separated
// by blanks (spaces or tabs); a stretch in double quotes may hold blanks and the quotes are dropped.
// No other character is special: a backslash before a quote is an ordinary backslash. Copies it into
// `out` (`size` bytes, zero-terminated); false, with `out` empty, when there is no argument, it is
// empty, or it does not fit.
bool first_argument(const char* command_line, char* out, std::size_t size);

// Longest command line the system passes, its terminating zero included.
constexpr std::size_t kCommandLineSize = 32768;

// Splits `path` (zero-terminated, shorter than kShortPathSize) at its last separator (backslash or
// slash) or colon, byte by byte: C:\TOOLS\PROG.EXE -> C:\TOOLS and PROG.EXE, C:\PROG.EXE -> C:\,
// C:PROG.EXE -> C:, DIR/PROG.EXE -> DIR, PROG.EXE -> empty directory. A trailing separator is
// dropped unless it is the first character or follows another separator or a colon.
void split_launch_path(const char* path, LaunchParts* parts);
