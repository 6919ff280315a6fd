// status.h -- the one outcome of every stage of the interpreter and of every built-in handler, so
// that a memory failure always travels back as one and is never taken for another answer.
#pragma once
#include <cstdint>

enum class Status : uint8_t {
  done,        // it worked (a line was read, a label found, a value stored)
  failed,      // it failed for its own reason; its message is written, or the caller writes it
  no_memory,   // memory ran out; the message of the growth that failed is written
  end,         // nothing more to read: the source has no further line
};
