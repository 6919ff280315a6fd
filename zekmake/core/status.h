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

// The status of a step that either worked or ran out of memory, and of one that worked or failed.
inline Status done_or_no_memory(bool ok) { return ok ? Status::done : Status::no_memory; }
inline Status done_if(bool ok) { return ok ? Status::done : Status::failed; }
