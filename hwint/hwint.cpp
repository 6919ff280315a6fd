/* hwint.cpp -- takes over the 16 hardware interrupt vectors at load and lets a program attach an
   ordinary routine to each line (the interrupt side lives in stubs.S).

   Lines 0-7 are vectors 08h-0Fh (first controller), lines 8-15 vectors 70h-77h (second). */
#include "dpmi.h"
#include "freestanding/kernel.h"
#include "stubs.h"

extern "C" {

static uint8_t line_vector(unsigned line) { return line < 8 ? 0x08 + line : 0x70 + (line - 8); }

/* Records each line's current vector as its previous one and installs the line's entry stub. */
static void hook_all(void) {
  uint16_t code = read_cs();
  irq_saved_ds = read_ds();
  irq_saved_fs = read_fs();
  for (unsigned k = 0; k < IRQ_LINES; ++k) {
    uint8_t v = line_vector(k);
    dpmi_get_vector(v, &irq_previous[k].selector, &irq_previous[k].offset);
    dpmi_set_vector(v, code, irq_entry_stubs[k]);
  }
}

/* Gives each vector that still holds this library's entry stub its previous handler back, so that
   no vector is left pointing into an unloaded module. A vector hooked again by someone else after
   this library stays as it is. */
static void unhook_all(void) {
  uint16_t code = read_cs();
  for (unsigned k = 0; k < IRQ_LINES; ++k) {
    uint8_t v = line_vector(k);
    uint16_t selector;
    uint32_t offset;
    dpmi_get_vector(v, &selector, &offset);
    if (selector == code && offset == irq_entry_stubs[k])
      dpmi_set_vector(v, irq_previous[k].selector, irq_previous[k].offset);
  }
}

/* Hooks once per process at attach; restores on FreeLibrary (not at process end, when the host
   drops the program's vectors itself). */
BOOL __stdcall DllMain(void* instance, DWORD reason, void* reserved) {
  (void)instance;
  if (reason == DLL_PROCESS_ATTACH) hook_all();
  else if (reason == DLL_PROCESS_DETACH && !reserved) unhook_all();
  return 1;
}

/* The routine line `line` runs now; NULL for a line outside 0-15. */
IrqHandler __stdcall GetIRQHandler(uint32_t line) {
  return line < IRQ_LINES ? irq_handler_table[line] : 0;
}

/* Makes `handler` the routine of line `line` (one aligned 32-bit store, safe while interrupts come
   in) and returns it; a line outside 0-15 or a null handler (the next interrupt would call address
   0) changes nothing and returns NULL. */
IrqHandler __stdcall SetIRQHandler(uint32_t line, IrqHandler handler) {
  if (line >= IRQ_LINES || !handler) return 0;
  irq_handler_table[line] = handler;
  return handler;
}

}  // extern "C"
