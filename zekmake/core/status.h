// status.h -- the outcome of a core operation that can fail for memory as well as for its own reasons,
// so that a caller can tell the two apart and never take either for success.
#pragma once

enum class Status {
  FAILED,      // the operation failed; its message is written
  DONE,
  NO_MEMORY,   // memory ran out; the message of the growth that failed is written, fatal_flag is set
};
