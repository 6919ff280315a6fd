// host_test.cpp -- the emulated extender answers the services the kit's libraries use.
#include "host.h"
#include <gtest/gtest.h>

namespace {

// These tests execute the privileged and software-interrupt instructions themselves and check what
// the host leaves in registers and in its own state. That state is shared by the whole process, so
// each test calls host::install() first, which resets output, video mode, vectors and counts left
// by an earlier test. The helper here passes its character in DL and declares EAX clobbered
// because it loads AH.
void dos_putc(char ch) {
  __asm__ volatile("movb $2, %%ah\n\tint $0x21" : : "d"(ch) : "eax", "memory");
}

TEST(Host, DosOutputAndVideo) {
  host::install();
  dos_putc('h');
  dos_putc('\n');
  EXPECT_EQ(host::dos_output(), "h\n");
  uint32_t eax = 0x0F00, ebx = 0xFFFF;
  __asm__ volatile("int $0x10" : "+a"(eax), "+b"(ebx));
  // AH holds 80 columns and AL mode 3, so AX is 0x5003.
  EXPECT_EQ(eax & 0xFFFF, (80u << 8) | 3);
  // EBX went in as 0xFFFF, so a zero BH shows that the host wrote the page number.
  EXPECT_EQ(ebx & 0xFF00, 0u);
  eax = 0x0001;
  __asm__ volatile("int $0x10" : "+a"(eax));
  EXPECT_EQ(host::video_mode(), 1);
  // Only the AH=00h call counts; the earlier AH=0Fh read does not.
  EXPECT_EQ(host::video_mode_sets(), 1u);
}

TEST(Host, DpmiVectorsAndInterruptFlag) {
  host::install();
  uint32_t eax = 0x0204, ebx = 0x08, ecx = 0, edx = 0;
  __asm__ volatile("int $0x31" : "+a"(eax), "+b"(ebx), "+c"(ecx), "+d"(edx));
  EXPECT_EQ(edx, host::counting_routine(8).offset);
  EXPECT_EQ(ecx & 0xFFFF, host::code_selector());
  eax = 0x0205, ebx = 0x70, ecx = 0x1234, edx = 0x5678;
  __asm__ volatile("int $0x31" : "+a"(eax), "+b"(ebx), "+c"(ecx), "+d"(edx));
  EXPECT_EQ(host::vector(0x70).selector, 0x1234);
  EXPECT_EQ(host::vector(0x70).offset, 0x5678u);
  __asm__ volatile("cli");
  EXPECT_FALSE(host::interrupt_flag());
  __asm__ volatile("sti");
  EXPECT_TRUE(host::interrupt_flag());
}

TEST(Host, DeliveredInterruptRunsTheVectorAndKeepsRegisters) {
  host::install();
  HostFarPtr target = host::vector(0x09);
  HostRegs in{};
  in.eax = 0x11111111, in.ebx = 0x22222222, in.ecx = 0x33333333, in.edx = 0x44444444;
  // 0x2C3 sets CF, ZF, SF and IF, plus reserved bit 1; the mask below drops that bit, so 0x2C1 is
  // compared.
  in.esi = 0x55555555, in.edi = 0x66666666, in.ebp = 0x77777777, in.eflags = 0x2C3;
  HostRegs out{};
  host_deliver_regs(&target, &in, &out);
  EXPECT_EQ(host_counts[0x09], 1u);
  EXPECT_EQ(out.eax, in.eax);
  EXPECT_EQ(out.ebx, in.ebx);
  EXPECT_EQ(out.ecx, in.ecx);
  EXPECT_EQ(out.edx, in.edx);
  EXPECT_EQ(out.esi, in.esi);
  EXPECT_EQ(out.edi, in.edi);
  EXPECT_EQ(out.ebp, in.ebp);
  EXPECT_EQ(out.eflags & 0xFD5, in.eflags & 0xFD5);  // CF PF AF ZF SF TF-less arithmetic flags, DF, OF
  // The handler's iretd must pop exactly the 12 bytes pushed by pushfd and the far call.
  EXPECT_EQ(out.esp_before, out.esp_after);
  host::deliver(0x09);
  // Vector 9 still points at its counting routine, so this delivery adds to the direct one above.
  EXPECT_EQ(host_counts[0x09], 2u);
}

TEST(Host, DosClockAndPsp) {
  host::install();
  uint32_t eax = 0x2A00, ecx = 0, edx = 0;
  __asm__ volatile("int $0x21" : "+a"(eax), "+c"(ecx), "+d"(edx));
  EXPECT_GE(ecx & 0xFFFF, 2020u);
  // DH is the month and DL the day; for the time, CH:CL is hour and minute, DH:DL seconds and
  // hundredths.
  EXPECT_GE(edx >> 8 & 0xFF, 1u);
  EXPECT_LE(edx >> 8 & 0xFF, 12u);
  EXPECT_GE(edx & 0xFF, 1u);
  EXPECT_LE(edx & 0xFF, 31u);
  eax = 0x2C00, ecx = 0, edx = 0;
  __asm__ volatile("int $0x21" : "+a"(eax), "+c"(ecx), "+d"(edx));
  EXPECT_LT(ecx >> 8 & 0xFF, 24u);
  EXPECT_LT(ecx & 0xFF, 60u);
  EXPECT_LT(edx >> 8 & 0xFF, 60u);
  EXPECT_LT(edx & 0xFF, 100u);
  uint32_t ebx = 0;
  eax = 0x6200;
  __asm__ volatile("int $0x21" : "+a"(eax), "+b"(ebx));
  EXPECT_NE(ebx & 0xFFFF, 0u);
}

// As a 486, CPUID answers family 4 without a time-stamp counter, and an RDTSC is recorded and
// skipped; the machine's own processor answers again afterwards.
TEST(Host, EmulatedProcessorIsA486WithoutTimeStampCounter) {
  host::install();
  if (!host::set_processor(host::Processor::i486)) GTEST_SKIP() << "no CPUID faulting on this machine";
  uint32_t eax = 1, ebx, ecx = 0, edx;
  __asm__ volatile("cpuid" : "+a"(eax), "=b"(ebx), "+c"(ecx), "=d"(edx));
  EXPECT_EQ(eax >> 8 & 0xF, 4u);
  EXPECT_EQ(edx & (1u << 4), 0u);
  uint32_t lo = 1, hi = 1;
  __asm__ volatile("rdtsc" : "=a"(lo), "=d"(hi));
  // Restored before the ASSERT below, whose failure would return early and leave this thread a 486
  // for later tests.
  EXPECT_TRUE(host::set_processor(host::Processor::machine));
  EXPECT_EQ(lo | hi, 0u);
  ASSERT_EQ(host::lacking_instructions().size(), 1u);
  EXPECT_STREQ(host::lacking_instructions()[0].name, "rdtsc");
  eax = 1;
  __asm__ volatile("cpuid" : "+a"(eax), "=b"(ebx), "+c"(ecx), "=d"(edx));
  EXPECT_NE(edx & (1u << 4), 0u);
  __asm__ volatile("rdtsc" : "=a"(lo), "=d"(hi));
  // Still one entry: the second RDTSC ran on the real processor and was not recorded.
  EXPECT_EQ(host::lacking_instructions().size(), 1u);
}

}  // namespace
