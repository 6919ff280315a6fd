/* dpmi.h -- the two DPMI services the library uses (interrupt 31h) and the selector registers. */
#pragma once
#include <stdint.h>

/* DPMI 0204h: the protected-mode handler of `vector` (selector in CX, offset in EDX). */
static inline void dpmi_get_vector(uint8_t vector, uint16_t* selector, uint32_t* offset) {
  uint32_t eax = 0x0204, ebx = vector, ecx = 0, edx = 0;
  __asm__ volatile("int $0x31" : "+a"(eax), "+b"(ebx), "+c"(ecx), "+d"(edx) : : "cc", "memory");
  *selector = (uint16_t)ecx;
  *offset = edx;
}

/* DPMI 0205h: makes selector:offset the protected-mode handler of `vector`. */
static inline void dpmi_set_vector(uint8_t vector, uint16_t selector, uint32_t offset) {
  uint32_t eax = 0x0205, ebx = vector, ecx = selector, edx = offset;
  __asm__ volatile("int $0x31" : "+a"(eax), "+b"(ebx), "+c"(ecx), "+d"(edx) : : "cc", "memory");
}

/* The selector registers the library saves and installs. */
static inline uint16_t read_cs(void) { uint16_t s; __asm__ volatile("mov %%cs, %0" : "=r"(s)); return s; }
static inline uint16_t read_ds(void) { uint16_t s; __asm__ volatile("mov %%ds, %0" : "=r"(s)); return s; }
static inline uint16_t read_fs(void) { uint16_t s; __asm__ volatile("mov %%fs, %0" : "=r"(s)); return s; }
