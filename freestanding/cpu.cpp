// cpu.cpp -- the processor checks of cpu.h and the only code of the freestanding libraries that
// runs CPUID, RDTSC, RDRAND or RDSEED.
#include "freestanding/cpu.h"

// Named rather than anonymous, so that the disassembly scan of the libraries (tests/audit) tells
// these functions from any other file's.
namespace cpu_checks {

constexpr uint32_t kEflagsId = 1u << 21;
constexpr uint32_t kLeaf1EdxTsc = 1u << 4;
constexpr uint32_t kLeaf1EcxRdrand = 1u << 30;
constexpr uint32_t kLeaf7EbxRdseed = 1u << 18;
constexpr uint32_t kProbed = 1u << 31;  // set once the answers are in
constexpr int kRandomTries = 10;

uint32_t features;  // cpu_features_from's bits, and kProbed; racing first calls store the same

struct CpuidRegs {
  uint32_t eax, ebx, ecx, edx;
};

#if defined(__i386__)
// Flips the ID bit of EFLAGS and reads it back; the flags are restored after.
bool id_bit_changes() {
  uint32_t before, after;
  __asm__ volatile(
      "pushfl\n\t"
      "popl %0\n\t"
      "movl %0, %1\n\t"
      "xorl %2, %1\n\t"
      "pushl %1\n\t"
      "popfl\n\t"
      "pushfl\n\t"
      "popl %1\n\t"
      "pushl %0\n\t"
      "popfl"
      : "=&r"(before), "=&r"(after)
      : "i"(kEflagsId)
      : "cc");
  return ((before ^ after) & kEflagsId) != 0;
}
#elif defined(__x86_64__)
bool id_bit_changes() { return true; }  // every 64-bit processor has CPUID
#else
bool id_bit_changes() { return false; }
#endif

#if defined(__i386__) || defined(__x86_64__)
CpuidRegs cpuid(uint32_t leaf) {
  CpuidRegs r;
  __asm__ volatile("cpuid" : "=a"(r.eax), "=b"(r.ebx), "=c"(r.ecx), "=d"(r.edx) : "a"(leaf), "c"(0u));
  return r;
}

uint64_t rdtsc() {
  uint32_t lo, hi;
  __asm__ volatile("rdtsc" : "=a"(lo), "=d"(hi));
  return static_cast<uint64_t>(hi) << 32 | lo;
}

// RDRAND and RDSEED set CF when they delivered a value.
bool rdrand(uint32_t* value) {
  uint8_t ok;
  __asm__ volatile("rdrand %0\n\tsetc %1" : "=r"(*value), "=qm"(ok) : : "cc");
  return ok;
}

bool rdseed(uint32_t* value) {
  uint8_t ok;
  __asm__ volatile("rdseed %0\n\tsetc %1" : "=r"(*value), "=qm"(ok) : : "cc");
  return ok;
}
#else
CpuidRegs cpuid(uint32_t) { return {}; }
uint64_t rdtsc() { return 0; }
bool rdrand(uint32_t*) { return false; }
bool rdseed(uint32_t*) { return false; }
#endif

CpuAnswers ask_processor() {
  CpuAnswers a = {};
  a.id_bit_changes = id_bit_changes();
  if (!a.id_bit_changes) return a;
  a.max_leaf = cpuid(0).eax;
  if (a.max_leaf >= 1) {
    CpuidRegs leaf1 = cpuid(1);
    a.leaf1_ecx = leaf1.ecx;
    a.leaf1_edx = leaf1.edx;
  }
  if (a.max_leaf >= 7) a.leaf7_ebx = cpuid(7).ebx;
  return a;
}

uint32_t feature_bits() {
  uint32_t f = __atomic_load_n(&features, __ATOMIC_RELAXED);
  if (f & kProbed) return f;
  f = cpu_features_from(ask_processor()) | kProbed;
  __atomic_store_n(&features, f, __ATOMIC_RELAXED);
  return f;
}

bool random_word(CpuFeature feature, bool (*instruction)(uint32_t*), uint32_t* value) {
  if (!cpu_has(feature)) return false;
  uint32_t v;
  for (int i = 0; i < kRandomTries; ++i)
    if (instruction(&v)) {
      *value = v;
      return true;
    }
  return false;
}

}  // namespace cpu_checks

using namespace cpu_checks;

uint32_t cpu_features_from(const CpuAnswers& a) {
  if (!a.id_bit_changes) return 0;
  uint32_t f = cpu_bit(CpuFeature::cpuid);
  if (a.max_leaf >= 1 && (a.leaf1_edx & kLeaf1EdxTsc)) f |= cpu_bit(CpuFeature::tsc);
  if (a.max_leaf >= 1 && (a.leaf1_ecx & kLeaf1EcxRdrand)) f |= cpu_bit(CpuFeature::rdrand);
  if (a.max_leaf >= 7 && (a.leaf7_ebx & kLeaf7EbxRdseed)) f |= cpu_bit(CpuFeature::rdseed);
  return f;
}

bool cpu_has(CpuFeature feature) { return (feature_bits() & cpu_bit(feature)) != 0; }

bool cpu_read_tsc(uint64_t* value) {
  if (!cpu_has(CpuFeature::tsc)) return false;
  *value = rdtsc();
  return true;
}

bool cpu_rdrand(uint32_t* value) { return random_word(CpuFeature::rdrand, rdrand, value); }
bool cpu_rdseed(uint32_t* value) { return random_word(CpuFeature::rdseed, rdseed, value); }
