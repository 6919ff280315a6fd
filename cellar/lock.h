// lock.h -- the one spin lock behind the heap's shared state: the spans, the regions, the table of
// thread heaps and the heap of pages no running thread owns.
#pragma once

namespace cellar {

extern int heap_lock;   // 1 while a thread holds it
void lock_wait();       // spins briefly, then yields, then sleeps a tick at a time

inline void lock() {
  if (__atomic_exchange_n(&heap_lock, 1, __ATOMIC_ACQUIRE)) lock_wait();
}
inline void unlock() { __atomic_store_n(&heap_lock, 0, __ATOMIC_RELEASE); }

}  // namespace cellar
