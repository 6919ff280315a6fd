// host.cpp -- the vectored exception handler that stands in for the DOS extender's services.
#include "host.h"
#include <windows.h>

namespace host {
namespace {

struct State {
  std::string dos;
  std::vector<Event> events;
  uint8_t mode = 3;
  unsigned mode_sets = 0;
  bool iflag = true;
  HostFarPtr vectors[256];
  void (*sink)(char) = nullptr;
  Processor processor = Processor::machine;
  std::vector<LackingInstruction> lacking;
};

State& state() {
  static State s;
  return s;
}

PVOID handler_cookie;

void set_cf(CONTEXT* c, bool on) {
  if (on) c->EFlags |= 1;
  else c->EFlags &= ~1u;
}

// DOS date (CX year, DH month, DL day, AL weekday), time (CH hour, CL minute, DH second, DL
// hundredths) and the PSP selector (BX): one of its own for every process, as programs running
// at once under DOS each have theirs.
bool dos_clock_or_psp(uint8_t ah, CONTEXT* c) {
  if (ah == 0x62) {
    c->Ebx = (c->Ebx & 0xFFFF0000u) | (0x1000u + (GetCurrentProcessId() & 0xEFFFu));
    return true;
  }
  SYSTEMTIME now;
  GetLocalTime(&now);
  if (ah == 0x2A) {
    c->Ecx = (c->Ecx & 0xFFFF0000u) | now.wYear;
    c->Edx = (c->Edx & 0xFFFF0000u) | now.wMonth << 8 | now.wDay;
    c->Eax = (c->Eax & 0xFFFFFF00u) | now.wDayOfWeek;
  } else {
    c->Ecx = (c->Ecx & 0xFFFF0000u) | now.wHour << 8 | now.wMinute;
    c->Edx = (c->Edx & 0xFFFF0000u) | now.wSecond << 8 | now.wMilliseconds / 10;
  }
  return true;
}

// Linux system calls of the 32-bit process (prctl and arch_prctl), through int 80h.
long linux_call(long number, long a, long b) {
  long result;
  __asm__ volatile("int $0x80" : "=a"(result) : "a"(number), "b"(a), "c"(b) : "memory");
  return result;
}

constexpr long kSysPrctl = 172, kSysArchPrctl = 384;
constexpr long kPrSetTsc = 26, kPrTscEnable = 1, kPrTscSigsegv = 2;
constexpr long kArchSetCpuid = 0x1012;

// The 486's CPUID leaves: leaf 0 the highest leaf (1) and a vendor text, leaf 1 family 4, model 8
// and the FPU alone; leaves above 1 answer zeros.
void cpuid_486(CONTEXT* c) {
  const uint32_t leaf = c->Eax;
  c->Eax = c->Ebx = c->Ecx = c->Edx = 0;
  if (leaf == 0) {
    c->Eax = 1;
    c->Ebx = 0x6C756D45;  // "EmulatedHost"
    c->Edx = 0x64657461;
    c->Ecx = 0x74736F48;
  } else if (leaf == 1) {
    c->Eax = 0x0480;
    c->Edx = 0x00000001;
  }
}

// CPUID and RDTSC on the emulated 486.
bool emulate_486(const uint8_t code[2], CONTEXT* c) {
  State& s = state();
  if (code[0] != 0x0F) return false;
  if (code[1] == 0xA2) {
    cpuid_486(c);
  } else if (code[1] == 0x31) {
    s.lacking.push_back({c->Eip, "rdtsc"});
    c->Eax = c->Edx = 0;
  } else {
    return false;
  }
  c->Eip += 2;
  return true;
}

// Performs `int n` for the context; returns false when the host does not offer that service.
bool service(uint8_t n, CONTEXT* c) {
  State& s = state();
  uint8_t ah = (c->Eax >> 8) & 0xFF, al = c->Eax & 0xFF;
  switch (n) {
    case 0x21:
      if (ah == 0x2A || ah == 0x2C || ah == 0x62) return dos_clock_or_psp(ah, c);
      if (ah != 0x02) return false;
      if (s.sink) s.sink(static_cast<char>(c->Edx & 0xFF));
      else s.dos.push_back(static_cast<char>(c->Edx & 0xFF));
      c->Eax = (c->Eax & ~0xFFu) | (c->Edx & 0xFF);  // DOS returns the character in AL
      return true;
    case 0x10:
      if (ah == 0x0F) {
        c->Eax = (c->Eax & 0xFFFF0000u) | (80u << 8) | s.mode;
        c->Ebx &= ~0xFF00u;  // BH: active page 0
        return true;
      }
      if (ah == 0x00) {
        s.mode = al & 0x7F;
        ++s.mode_sets;
        return true;
      }
      return false;
    case 0x31: {
      uint16_t ax = c->Eax & 0xFFFF;
      uint8_t v = c->Ebx & 0xFF;
      if (ax == 0x0204) {
        c->Ecx = (c->Ecx & 0xFFFF0000u) | s.vectors[v].selector;
        c->Edx = s.vectors[v].offset;
        set_cf(c, false);
        return true;
      }
      if (ax == 0x0205) {
        s.vectors[v].selector = c->Ecx & 0xFFFF;
        s.vectors[v].offset = c->Edx;
        set_cf(c, false);
        return true;
      }
      c->Eax = (c->Eax & 0xFFFF0000u) | 0x8001;  // unsupported function
      set_cf(c, true);
      return true;
    }
  }
  return false;
}

LONG CALLBACK on_exception(EXCEPTION_POINTERS* ep) {
  DWORD code = ep->ExceptionRecord->ExceptionCode;
  if (code != EXCEPTION_PRIV_INSTRUCTION && code != EXCEPTION_ACCESS_VIOLATION &&
      code != EXCEPTION_ILLEGAL_INSTRUCTION)
    return EXCEPTION_CONTINUE_SEARCH;
  const uint8_t* ip = reinterpret_cast<const uint8_t*>(ep->ContextRecord->Eip);
  // A jump to a bad address also arrives here, with Eip itself unreadable. Reading the opcode then
  // would fault inside the handler.
  if (IsBadReadPtr(ip, 2)) return EXCEPTION_CONTINUE_SEARCH;
  return emulate(ip, ep->ContextRecord) ? EXCEPTION_CONTINUE_EXECUTION : EXCEPTION_CONTINUE_SEARCH;
}

}  // namespace

bool emulate(const uint8_t code[2], CONTEXT* c) {
  State& s = state();
  if (code[0] == 0xFA || code[0] == 0xFB) {  // cli / sti
    s.iflag = code[0] == 0xFB;
    s.events.push_back({code[0], c->Eax});
    c->Eip += 1;
    return true;
  }
  if (s.processor == Processor::i486 && emulate_486(code, c)) return true;
  if (code[0] != 0xCD) return false;
  s.events.push_back({code[1], c->Eax});
  if (!service(code[1], c)) return false;
  c->Eip += 2;
  return true;
}

void set_dos_sink(void (*sink)(char)) { state().sink = sink; }

bool set_processor(Processor processor) {
  const bool i486 = processor == Processor::i486;
  if (linux_call(kSysPrctl, kPrSetTsc, i486 ? kPrTscSigsegv : kPrTscEnable) != 0) return false;
  if (linux_call(kSysArchPrctl, kArchSetCpuid, i486 ? 0 : 1) != 0) {
    linux_call(kSysPrctl, kPrSetTsc, kPrTscEnable);
    return false;
  }
  state().processor = processor;
  return true;
}

std::vector<LackingInstruction>& lacking_instructions() { return state().lacking; }

void reset() {
  State& s = state();
  s.dos.clear();
  s.events.clear();
  s.mode = 3;
  s.mode_sets = 0;
  s.iflag = true;
  s.lacking.clear();
  for (unsigned v = 0; v < 256; ++v) {
    s.vectors[v] = counting_routine(v);
    host_counts[v] = 0;
  }
}

void install() {
  reset();
  // The cookie keeps a repeated install from adding a second handler. The 1 puts this one first in
  // the chain.
  if (!handler_cookie) handler_cookie = AddVectoredExceptionHandler(1, on_exception);
}

void uninstall() {
  if (handler_cookie) RemoveVectoredExceptionHandler(handler_cookie);
  handler_cookie = nullptr;
}

std::string& dos_output() { return state().dos; }
std::vector<Event>& events() { return state().events; }
uint8_t& video_mode() { return state().mode; }
unsigned& video_mode_sets() { return state().mode_sets; }
bool& interrupt_flag() { return state().iflag; }
HostFarPtr& vector(unsigned v) { return state().vectors[v & 0xFF]; }

uint16_t code_selector() {
  uint16_t cs;
  __asm__ volatile("mov %%cs, %0" : "=r"(cs));
  return cs;
}

uint16_t data_selector() {
  uint16_t ds;
  __asm__ volatile("mov %%ds, %0" : "=r"(ds));
  return ds;
}

HostFarPtr counting_routine(unsigned v) {
  // Each routine is 8 bytes long, so vector 9 starts 72 bytes in. Only the low byte of v counts.
  return {reinterpret_cast<uint32_t>(host_counting_routines) + 8 * (v & 0xFF), code_selector()};
}

void deliver(unsigned v) {
  // A copy, so a handler that replaces its own vector affects the next delivery, not this one.
  HostFarPtr target = vector(v);
  bool saved = state().iflag;
  state().iflag = false;
  HostRegs in = {}, out = {};
  // Bit 1, which x86 always keeps set, plus IF (bit 9). The arithmetic flags start clear.
  in.eflags = 0x202;
  host_deliver_regs(&target, &in, &out);
  // Also undoes any cli or sti the handler ran.
  state().iflag = saved;
}

}  // namespace host
