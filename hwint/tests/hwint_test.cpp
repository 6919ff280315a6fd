// hwint_test.cpp -- the shipped hwint.dll, loaded into the emulated DPMI host, hooks the 16 lines
// and runs delivered interrupts through its private stack exactly as a program relies on.
#include "host.h"
#include "kitdll.h"
#include "stdcall.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <set>
#include <vector>

extern "C" {
struct Seen {
  uint32_t esp, eflags;
  uint16_t cs, ds, es, fs, gs, ss;
  uint32_t frame[3];  // previous vector only: EIP, CS, EFLAGS of its interrupt frame
};
static_assert(sizeof(Seen) == 32, "probe.S record layout");
extern Seen probe_seen[8], previous_seen[8];
extern volatile uint32_t probe_calls, previous_calls;
extern void (*probe_body)();
extern const void* probe_near_target;
extern uint32_t probe_near_flags;
void probe_handler();
void probe_previous();
void probe_near_trampoline();
void probe_deliver_segs(const HostFarPtr* target, const uint16_t in[4], uint16_t out[4]);
}

namespace {

const uint8_t kVector[16] = {0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F,
                             0x70, 0x71, 0x72, 0x73, 0x74, 0x75, 0x76, 0x77};
const uint32_t kSlice = 4096;
const uint32_t kFlagsKept = 0xCD5;  // CF PF AF ZF SF DF OF: what user code can set and see

typedef void* (__stdcall* GetFn)(uint32_t);
typedef void* (__stdcall* SetFn)(uint32_t, const void*);

uint32_t address(const void* p) { return reinterpret_cast<uint32_t>(p); }

// The DPMI calls as the host receives them: a handler that runs before the host's own records the
// registers of every int 31h and leaves the call to the host.
struct DpmiCall {
  uint16_t function;
  uint8_t vector;
  uint16_t selector;
  uint32_t offset;
};
std::vector<DpmiCall> dpmi_calls;

LONG CALLBACK record_dpmi(EXCEPTION_POINTERS* ep) {
  const CONTEXT* c = ep->ContextRecord;
  const uint8_t* ip = reinterpret_cast<const uint8_t*>(c->Eip);
  if (!IsBadReadPtr(ip, 2) && ip[0] == 0xCD && ip[1] == 0x31)
    dpmi_calls.push_back({static_cast<uint16_t>(c->Eax), static_cast<uint8_t>(c->Ebx),
                          static_cast<uint16_t>(c->Ecx), c->Edx});
  return EXCEPTION_CONTINUE_SEARCH;
}

class Hwint : public testing::Test {
 protected:
  // The host's services come first: the library hooks the vectors in its entry point.
  void SetUp() override {
    host::install();
    recorder = AddVectoredExceptionHandler(1, record_dpmi);  // called before the host's handler
    dpmi_calls.clear();
    probe_body = nullptr;
    probe_calls = previous_calls = 0;
    load();
  }
  void TearDown() override {
    RemoveVectoredExceptionHandler(recorder);
    if (!module) return;
    HostFarPtr before[16];
    for (unsigned k = 0; k < 16; ++k) before[k] = previous[k];
    ASSERT_TRUE(FreeLibrary(module));
    for (unsigned k = 0; k < 16; ++k) {  // unloading gives every vector back
      EXPECT_EQ(host::vector(kVector[k]).offset, before[k].offset) << k;
      EXPECT_EQ(host::vector(kVector[k]).selector, before[k].selector) << k;
    }
  }

  void load() {
    for (unsigned k = 0; k < 16; ++k) previous[k] = host::vector(kVector[k]);
    module = load_kit_dll("hwint.dll");
    ASSERT_NE(module, nullptr);
    get = kit_proc<GetFn>(module, "GetIRQHandler");
    set = kit_proc<SetFn>(module, "SetIRQHandler");
    ASSERT_TRUE(get && set);
    const IMAGE_NT_HEADERS* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(
        reinterpret_cast<const char*>(module) + reinterpret_cast<const IMAGE_DOS_HEADER*>(module)->e_lfanew);
    image_begin = address(module);
    image_end = image_begin + nt->OptionalHeader.SizeOfImage;
  }
  // Loads the library again with `routine` as the previous vector of line `line`.
  void reload_with_previous(unsigned line, void (*routine)()) {
    ASSERT_TRUE(FreeLibrary(module));
    host::vector(kVector[line]) = {address(reinterpret_cast<const void*>(routine)), host::code_selector()};
    load();
  }
  bool in_image(uint32_t a) const { return a >= image_begin && a < image_end; }
  void deliver(unsigned line, const HostRegs& in, HostRegs* out) {
    HostFarPtr target = host::vector(kVector[line]);
    host_deliver_regs(&target, &in, out);
    host::interrupt_flag() = true;  // the host's own step after the handler's iretd
  }
  uint32_t total_counts() const {
    uint32_t n = 0;
    for (unsigned v = 0; v < 256; ++v) n += host_counts[v];
    return n;
  }

  void* recorder = nullptr;
  HMODULE module = nullptr;
  GetFn get = nullptr;
  SetFn set = nullptr;
  uint32_t image_begin = 0, image_end = 0;
  HostFarPtr previous[16];
};

HostRegs marked_regs(uint32_t eflags) {
  HostRegs r{};
  r.eax = 0x11111111, r.ebx = 0x22222222, r.ecx = 0x33333333, r.edx = 0x44444444;
  r.esi = 0x55555555, r.edi = 0x66666666, r.ebp = 0x77777777, r.eflags = eflags;
  return r;
}

void expect_resumed(const HostRegs& in, const HostRegs& out) {
  static const struct {
    const char* name;
    uint32_t HostRegs::*reg;
  } kGeneral[] = {{"eax", &HostRegs::eax}, {"ebx", &HostRegs::ebx}, {"ecx", &HostRegs::ecx},
                  {"edx", &HostRegs::edx}, {"esi", &HostRegs::esi}, {"edi", &HostRegs::edi},
                  {"ebp", &HostRegs::ebp}};
  for (const auto& g : kGeneral) EXPECT_EQ(out.*g.reg, in.*g.reg) << g.name;
  EXPECT_EQ(out.eflags & kFlagsKept, in.eflags & kFlagsKept);
  EXPECT_EQ(out.esp_after, out.esp_before);
  EXPECT_EQ(out.cs, host::code_selector());
  EXPECT_EQ(out.ds, host::data_selector());
  EXPECT_EQ(out.es, host::data_selector());
  EXPECT_EQ(out.ss, host::data_selector());
}

TEST_F(Hwint, HooksEveryLineWithItsOwnEntryStub) {
  EXPECT_EQ(reinterpret_cast<void*>(get), kit_proc<void*>(module, 1u));
  EXPECT_EQ(reinterpret_cast<void*>(set), kit_proc<void*>(module, 2u));
  std::set<uint32_t> entries, chains;
  for (unsigned k = 0; k < 16; ++k) {
    SCOPED_TRACE(k);
    const HostFarPtr& v = host::vector(kVector[k]);
    EXPECT_EQ(v.selector, host::code_selector());
    EXPECT_TRUE(in_image(v.offset));
    entries.insert(v.offset);
    void* chain = get(k);
    EXPECT_EQ(get(k), chain);
    EXPECT_TRUE(in_image(address(chain)));
    chains.insert(address(chain));
  }
  EXPECT_EQ(entries.size(), 16u);
  EXPECT_EQ(chains.size(), 16u);
  for (uint32_t c : chains) EXPECT_EQ(entries.count(c), 0u);
  for (unsigned v = 0; v < 256; ++v) {  // nothing else touched
    if (std::count(kVector, kVector + 16, v)) continue;
    EXPECT_EQ(host::vector(v).offset, host::counting_routine(v).offset) << v;
  }
  // Each line in order (08h-0Fh, then 70h-77h): read with 0204h, then its entry stub set with 0205h.
  ASSERT_EQ(host::events().size(), 32u);
  ASSERT_EQ(dpmi_calls.size(), 32u);
  for (unsigned i = 0; i < 32; ++i) {
    SCOPED_TRACE(i);
    const DpmiCall& call = dpmi_calls[i];
    EXPECT_EQ(host::events()[i].vector, 0x31);
    EXPECT_EQ(call.function, i % 2 ? 0x0205u : 0x0204u);
    EXPECT_EQ(call.vector, kVector[i / 2]);
    if (i % 2) {
      EXPECT_EQ(call.selector, host::code_selector());
      EXPECT_EQ(call.offset, host::vector(kVector[i / 2]).offset);
    }
  }
}

TEST_F(Hwint, DefaultLineRunsThePreviousOnceAndResumesExactly) {
  for (uint32_t eflags : {0x202u, 0xED7u}) {
    for (unsigned k = 0; k < 16; ++k) {
      SCOPED_TRACE(testing::Message() << "line " << k << " flags " << std::hex << eflags);
      memset(const_cast<uint32_t*>(host_counts), 0, sizeof host_counts);
      host::events().clear();
      HostRegs in = marked_regs(eflags), out{};
      deliver(k, in, &out);
      EXPECT_EQ(host_counts[kVector[k]], 1u);
      EXPECT_EQ(total_counts(), 1u);
      expect_resumed(in, out);
      ASSERT_FALSE(host::events().empty());
      EXPECT_EQ(host::events().back().vector, 0xFA);  // interrupts disabled before the return
    }
  }
}

TEST_F(Hwint, PreviousVectorRunsOnThePrivateStackWithAFrameBackIntoTheLibrary) {
  reload_with_previous(8, probe_previous);
  HostRegs in = marked_regs(0x202), out{};
  deliver(8, in, &out);
  ASSERT_EQ(previous_calls, 1u);
  const Seen& s = previous_seen[0];
  EXPECT_TRUE(in_image(s.esp));
  EXPECT_EQ(s.ds, host::data_selector());
  EXPECT_EQ(s.ss, host::data_selector());
  EXPECT_TRUE(in_image(s.frame[0]));  // returns into the library's dispatch path
  EXPECT_EQ(s.frame[1] & 0xFFFF, host::code_selector());
  expect_resumed(in, out);
}

TEST_F(Hwint, HandlerGetsThePrivateStackAndTheSavedSelectors) {
  uint16_t fs_at_load;
  __asm__("mov %%fs, %0" : "=r"(fs_at_load));
  // The interrupted code runs with null DS and ES, the data selector in FS and a null GS.
  const uint16_t interrupted[4] = {0, 0, host::data_selector(), 0};
  uint32_t first_esp = 0;
  for (unsigned k = 0; k < 16; ++k) {
    SCOPED_TRACE(k);
    probe_calls = 0;
    void* chain = get(k);  // only line k has the handler: its vector must be kVector[k]
    EXPECT_EQ(set(k, reinterpret_cast<const void*>(probe_handler)), reinterpret_cast<const void*>(probe_handler));
    HostFarPtr target = host::vector(kVector[k]);
    uint16_t after[4] = {1, 1, 1, 1};
    probe_deliver_segs(&target, interrupted, after);
    host::interrupt_flag() = true;
    ASSERT_EQ(probe_calls, 1u);
    const Seen& s = probe_seen[0];
    EXPECT_EQ(s.ds, host::data_selector());
    EXPECT_EQ(s.es, host::data_selector());
    EXPECT_EQ(s.ss, host::data_selector());
    EXPECT_EQ(s.fs, fs_at_load);
    EXPECT_EQ(s.gs, 0);
    EXPECT_TRUE(in_image(s.esp));
    if (k == 0) first_esp = s.esp;
    EXPECT_EQ(s.esp, first_esp);  // every line starts on the same top slice
    EXPECT_EQ(memcmp(after, interrupted, sizeof after), 0);
    EXPECT_EQ(host_counts[kVector[k]], 0u);  // a handler that does not chain replaces the previous
    set(k, chain);
  }
}

TEST_F(Hwint, HandlerStartsWithTheDirectionFlagClearAndTheSameSliceEachTime) {
  set(5, reinterpret_cast<const void*>(probe_handler));
  HostRegs out{};
  deliver(5, marked_regs(0x602), &out);
  deliver(5, marked_regs(0x202), &out);
  ASSERT_EQ(probe_calls, 2u);
  EXPECT_EQ(probe_seen[0].eflags & 0x400, 0u);
  EXPECT_EQ(probe_seen[1].esp, probe_seen[0].esp);
  EXPECT_EQ(out.eflags & 0x400, 0u);
  deliver(5, marked_regs(0x602), &out);
  EXPECT_EQ(out.eflags & 0x400, 0x400u);  // the interrupted direction flag comes back
}

void (*chain_to)();
void chain_once() { chain_to(); }

TEST_F(Hwint, ChainingHandlerRunsThePreviousOncePerInterrupt) {
  chain_to = reinterpret_cast<void (*)()>(get(3));
  set(3, reinterpret_cast<const void*>(probe_handler));
  probe_body = chain_once;
  for (int i = 0; i < 3; ++i) {
    HostRegs in = marked_regs(0xED7), out{};
    deliver(3, in, &out);
    expect_resumed(in, out);
  }
  EXPECT_EQ(probe_calls, 3u);
  EXPECT_EQ(host_counts[0x0B], 3u);
  EXPECT_EQ(total_counts(), 3u);
  // Setting the chain stub back returns the line to passing on.
  set(3, reinterpret_cast<const void*>(chain_to));
  HostRegs out{};
  deliver(3, marked_regs(0x202), &out);
  EXPECT_EQ(probe_calls, 3u);
  EXPECT_EQ(host_counts[0x0B], 4u);
}

TEST_F(Hwint, ChainStubKeepsEveryRegisterAndFlag) {
  HostFarPtr trampoline = {address(reinterpret_cast<const void*>(probe_near_trampoline)),
                           host::code_selector()};
  for (unsigned k = 0; k < 16; ++k) {
    for (uint32_t eflags : {0x202u, 0xED7u}) {
      SCOPED_TRACE(testing::Message() << "line " << k << " flags " << std::hex << eflags);
      memset(const_cast<uint32_t*>(host_counts), 0, sizeof host_counts);
      probe_near_target = get(k);
      HostRegs in = marked_regs(eflags), out{};
      host_deliver_regs(&trampoline, &in, &out);
      EXPECT_EQ(host_counts[kVector[k]], 1u);
      EXPECT_EQ(total_counts(), 1u);
      expect_resumed(in, out);
      EXPECT_EQ(probe_near_flags & kFlagsKept, eflags & kFlagsKept);
    }
  }
}

// Each level delivers the next interrupt on line 0 until `nest_target` handler runs were asked for.
uint32_t nest_target;
void nest_again() {
  if (probe_calls < nest_target) {
    HostFarPtr target = host::vector(0x08);
    HostRegs in = marked_regs(0x202), out{};
    host_deliver_regs(&target, &in, &out);
  }
}

TEST_F(Hwint, NestsFourDeepOnSuccessiveSlices) {
  set(0, reinterpret_cast<const void*>(probe_handler));
  probe_body = nest_again;
  nest_target = 4;
  HostRegs in = marked_regs(0xED7), out{};
  deliver(0, in, &out);
  expect_resumed(in, out);
  ASSERT_EQ(probe_calls, 4u);
  for (unsigned i = 0; i < 4; ++i) {
    EXPECT_TRUE(in_image(probe_seen[i].esp)) << i;
    if (i > 0) {
      EXPECT_EQ(probe_seen[i].esp, probe_seen[i - 1].esp - kSlice) << i;
    }
  }
  EXPECT_EQ(host_counts[0x08], 0u);
  probe_body = nullptr;  // all slices were given back: the next one starts at the top again
  deliver(0, in, &out);
  EXPECT_EQ(probe_seen[4].esp, probe_seen[0].esp);
}

TEST_F(Hwint, FifthNestedInterruptGoesToThePreviousVectorOnTheInterruptedStack) {
  reload_with_previous(0, probe_previous);
  set(0, reinterpret_cast<const void*>(probe_handler));
  // Find the top of the private stack from a first run, then look at the bytes below the area.
  HostRegs in = marked_regs(0xED7), out{};
  deliver(0, in, &out);
  uint32_t top = probe_seen[0].esp + 12;  // two saved stack words and the return address
  uint32_t bottom = top - 4 * kSlice;
  ASSERT_TRUE(in_image(bottom - 256));
  uint8_t below[256];
  memcpy(below, reinterpret_cast<const void*>(bottom - 256), sizeof below);

  probe_calls = 0;
  probe_body = nest_again;
  nest_target = 5;
  deliver(0, in, &out);
  expect_resumed(in, out);
  EXPECT_EQ(probe_calls, 4u);
  ASSERT_EQ(previous_calls, 1u);
  const Seen& fifth = previous_seen[0];
  EXPECT_GE(fifth.esp, bottom);  // on the fourth slice, where the fifth interrupt came in
  EXPECT_LT(fifth.esp, probe_seen[3].esp);
  EXPECT_FALSE(in_image(fifth.frame[0]));  // the host's own frame: back to the interrupted code
  EXPECT_EQ(fifth.frame[1] & 0xFFFF, host::code_selector());
  EXPECT_EQ(memcmp(below, reinterpret_cast<const void*>(bottom - 256), sizeof below), 0);

  probe_body = nullptr;  // and the stack is whole again afterwards
  deliver(0, in, &out);
  EXPECT_EQ(probe_seen[4].esp, probe_seen[0].esp);
}

TEST_F(Hwint, LinesOutsideTheTableChangeNothing) {
  void* before[16];
  for (unsigned k = 0; k < 16; ++k) before[k] = get(k);
  for (uint32_t line : {16u, 17u, 0x100u, 0x80000000u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(line);
    uint32_t args[2] = {line, address(reinterpret_cast<const void*>(probe_handler))};
    int32_t left = -1;
    EXPECT_EQ(kit_call_stdcall(reinterpret_cast<const void*>(get), args, 1, &left), 0u);
    EXPECT_EQ(left, 0);
    EXPECT_EQ(kit_call_stdcall(reinterpret_cast<const void*>(set), args, 2, &left), 0u);
    EXPECT_EQ(left, 0);
  }
  for (unsigned k = 0; k < 16; ++k) EXPECT_EQ(get(k), before[k]) << k;
  uint32_t args[2] = {7, address(reinterpret_cast<const void*>(probe_handler))};
  int32_t left = -1;
  EXPECT_EQ(kit_call_stdcall(reinterpret_cast<const void*>(set), args, 2, &left), args[1]);
  EXPECT_EQ(left, 0);
  EXPECT_EQ(get(7), reinterpret_cast<void*>(probe_handler));
}

TEST_F(Hwint, UnloadLeavesAVectorThatWasHookedAgainAlone) {
  HostFarPtr other = host::counting_routine(0xEE);
  host::vector(0x09) = other;
  ASSERT_TRUE(FreeLibrary(module));
  module = nullptr;
  EXPECT_EQ(host::vector(0x09).offset, other.offset);
  for (unsigned k = 0; k < 16; ++k) {
    if (k == 1) continue;
    EXPECT_EQ(host::vector(kVector[k]).offset, previous[k].offset) << k;
  }
}

}  // namespace
