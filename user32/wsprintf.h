// wsprintf.h -- the formatter behind wsprintfA and wsprintfW: a fixed letter list, two size
// prefixes, no width, precision or flags.
#pragma once
#include <stdint.h>

namespace user32 {

// Formats `format` into `out` (which must hold the whole result), taking one argument slot per
// conversion that uses an argument. Writes the terminating zero and gives the count before it. A
// null `out` writes nothing and gives 0; a null format is an empty one.
int format(char* out, const char* format, const uintptr_t* args);

// The same on 16-bit units: the format and the output are wide, and the plain 'c' and 's' take
// wide arguments while 'C' and 'S' take narrow ones.
int format_w(uint16_t* out, const uint16_t* format, const uintptr_t* args);

}  // namespace user32
