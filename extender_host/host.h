// host.h -- the DOS extender's services, emulated inside a Win32 process under Wine: the tests' and
// kitcheck --run's.
//
// Under Wine, `int nn`, `cli` and `sti` fault in the calling process. host::install() adds a vectored
// exception handler that answers exactly the services the kit uses, on this test host's own state:
//   int 21h AH=02h       DOS character output (DL), captured in dos_output()
//   int 10h AH=0Fh/00h   BIOS video: read the mode (AL mode, AH 80 columns, BH page 0) / set it
//   int 31h AX=0204h/0205h  DPMI: get/set the protected-mode vector BL as CX:EDX (selector:offset)
//   int 21h AH=2Ah/2Ch   DOS date and time (the machine's local time) / AH=62h the PSP selector
//   cli / sti            the emulated interrupt flag
//   CPUID                with set_processor(Processor::i486): the leaves of that processor
// Every other interrupt is logged and left to the next handler (the process then faults as usual).
// Each vector starts out pointing at a counting routine of the host (host_counts[v] counts its runs,
// then it returns with iretd), so code that chains to a "previous" vector can be checked exactly.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

typedef struct _CONTEXT CONTEXT;

extern "C" {
struct HostFarPtr {
  uint32_t offset;
  uint16_t selector;
};

// Registers handed to and read back from a delivered interrupt.
struct HostRegs {
  uint32_t eax, ebx, ecx, edx, esi, edi, ebp, eflags;
  uint32_t esp_before, esp_after;       // filled by host_deliver_regs
  uint16_t cs, ds, es, fs, gs, ss;      // segment registers after the return
};

extern volatile uint32_t host_counts[256];  // runs of each vector's counting routine
extern const uint8_t host_counting_routines[];  // 256 routines of 8 bytes, one per vector

// Enters `target` as the host delivers an interrupt (pushfd; far call; the handler returns with
// iretd) with the registers of `in`, and stores the registers seen after the return in `out`.
void host_deliver_regs(const HostFarPtr* target, const HostRegs* in, HostRegs* out);
}

namespace host {

struct Event {
  uint8_t vector;    // interrupt number, or 0xFA/0xFB for cli/sti
  uint32_t eax;      // EAX at the call
};

void install();          // idempotent; also resets the state below
void reset();            // fresh state: empty output, mode 3, vectors at their counting routines
void uninstall();

// Performs the instruction whose first two bytes are `code` on the thread state `c` (advancing Eip)
// when it is one the host answers; false otherwise. The exception handler uses it, and so does a
// debugger that emulates the host for another process.
bool emulate(const uint8_t code[2], CONTEXT* c);

// The processor the calling thread shows to the code it runs.
//   machine  the machine's own
//   i486     a late 80486: CPUID (leaf 1: family 4, the FPU and nothing else), no time-stamp
//            counter. Linux makes RDTSC fault for the thread (PR_SET_TSC) and, on processors that
//            offer CPUID faulting, CPUID too (ARCH_SET_CPUID), both asked through int 80h, which
//            Wine passes to the system; the host answers CPUID with the 486's leaves. An RDTSC
//            then is an instruction the processor lacks: the host records it in
//            lacking_instructions() and skips it (EDX:EAX = 0), so that a test can name it.
// set_processor answers false, changing nothing, where the system cannot make the thread so.
enum class Processor { machine, i486 };
bool set_processor(Processor processor);

struct LackingInstruction {
  uint32_t address;  // of the instruction
  const char* name;
};
std::vector<LackingInstruction>& lacking_instructions();

// Sends DOS character output to `sink` instead of capturing it (nullptr: capture again).
void set_dos_sink(void (*sink)(char));

std::string& dos_output();
std::vector<Event>& events();
uint8_t& video_mode();           // current BIOS video mode (starts at 3)
unsigned& video_mode_sets();     // number of int 10h AH=00h calls
bool& interrupt_flag();          // the emulated IF, true after reset
HostFarPtr& vector(unsigned v);  // the DPMI host's protected-mode vector table
uint16_t code_selector();
uint16_t data_selector();
HostFarPtr counting_routine(unsigned v);  // the routine that counts runs of vector v

// Delivers hardware interrupt `v` through the current vector table entry, with the emulated IF
// cleared during the handler and restored afterwards, as the host does.
void deliver(unsigned v);

}  // namespace host
