// threads.h -- what the heap needs of the system to serve several threads at once, supplied by the
// platform glue: the calling thread's identity, a word of its own, a clock, and a way to let other
// threads run.
//
// Only services a DOS extender emulates are used (the thread id, a thread-local slot, the tick count and Sleep);
// the lock itself is built from interlocked instructions.
#pragma once

namespace cellar {

// The calling thread's id: nonzero, and unique among the threads running at the same time.
unsigned thread_id();
// The calling thread's own word, NULL until set_thread_word sets it; always NULL where the system
// offers no word that is quick to read, and set_thread_word then does nothing.
void* thread_word();
void set_thread_word(void* word);
// Milliseconds since some fixed moment, wrapping at 2^32; it may advance in steps as coarse as
// 55 ms.
unsigned tick_ms();
// Gives up the processor: 0 to any other ready thread, 1 for at least one scheduler tick.
void thread_sleep(unsigned ms);

}  // namespace cellar
