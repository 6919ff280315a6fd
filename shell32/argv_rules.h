// argv_rules.h -- the platform's rules for the arguments of a command line (see argv_rules.cpp).
#pragma once

// How many arguments the line has, the program's name counted.
unsigned count_arguments(const char16_t* line);

// Writes the arguments' texts, each with its terminator, to `texts` (room for the line's length
// plus one units: they are never longer) and their starts to argv[0] to argv[count - 1].
void split_arguments(const char16_t* line, char16_t* texts, char16_t** argv);
