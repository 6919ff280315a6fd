// launch.h -- how kickoff turns a short path into the parameter and working directory of the tool.
#pragma once
#include <cstddef>

// The short-path buffer: 255 characters, the terminating zero included.
constexpr std::size_t kShortPathSize = 255;

struct LaunchParts {
  char directory[kShortPathSize];   // working directory of the tool; empty for the current one
  char parameters[kShortPathSize + 2];  // the file name, in quotes when it holds a blank
};

// Splits `path` (zero-terminated, shorter than kShortPathSize) at its last backslash or colon,
// byte by byte: C:\TOOLS\PROG.EXE -> C:\TOOLS and PROG.EXE, C:\PROG.EXE -> C:\, C:PROG.EXE -> C:,
// PROG.EXE -> empty directory. A trailing backslash is dropped unless it is the first character or
// follows another backslash or a colon.
void split_launch_path(const char* path, LaunchParts* parts);
