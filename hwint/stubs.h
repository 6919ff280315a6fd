/* stubs.h -- the interrupt-side state shared between the hooking code and the stubs of stubs.S. */
#pragma once
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define IRQ_LINES 16

typedef void (*IrqHandler)(void);

/* A far pointer as the far jump of a chain stub reads it: 32-bit offset, then the selector. */
typedef struct {
  uint32_t offset;
  uint16_t selector;
  uint16_t unused;
} IrqFarPtr;

extern volatile IrqHandler irq_handler_table[IRQ_LINES];  /* the routine each line runs */
extern IrqFarPtr irq_previous[IRQ_LINES];               /* the vectors found at load */
extern uint16_t irq_saved_ds, irq_saved_fs;             /* selectors current at load */
extern const uint32_t irq_entry_stubs[IRQ_LINES];       /* the routines installed in the vectors */

#ifdef __cplusplus
}
#endif
