// cpu_test.cpp -- which features follow from a processor's answers, and the checks on this machine.
#include <gtest/gtest.h>

#include "freestanding/cpu.h"

namespace {

constexpr uint32_t kNone = 0;
constexpr uint32_t kCpuid = cpu_bit(CpuFeature::cpuid);
constexpr uint32_t kTsc = cpu_bit(CpuFeature::tsc);
constexpr uint32_t kRdrand = cpu_bit(CpuFeature::rdrand);
constexpr uint32_t kRdseed = cpu_bit(CpuFeature::rdseed);

struct Row {
  const char* processor;
  CpuAnswers answers;
  uint32_t features;
};

const Row kRows[] = {
    // Without the ID bit, whatever the registers would say counts for nothing.
    {"early 486: no CPUID", {false, 7, ~0u, ~0u, ~0u}, kNone},
    {"486 with CPUID leaf 0 only", {true, 0, ~0u, ~0u, ~0u}, kCpuid},
    {"late 486: CPUID, no TSC", {true, 1, 0, 0x00000001, 0}, kCpuid},
    {"Pentium: TSC", {true, 1, 0, 0x00000010, 0}, kCpuid | kTsc},
    {"RDRAND in leaf 1", {true, 1, 1u << 30, 0x10, 0}, kCpuid | kTsc | kRdrand},
    {"leaf 7 not offered: its register is not read", {true, 6, 0, 0x10, 1u << 18}, kCpuid | kTsc},
    {"RDSEED in leaf 7", {true, 7, 0, 0x10, 1u << 18}, kCpuid | kTsc | kRdseed},
    {"all four", {true, 0x16, 1u << 30, 0x10, 1u << 18}, kCpuid | kTsc | kRdrand | kRdseed},
    {"other bits only", {true, 7, ~(1u << 30), ~(1u << 4), ~(1u << 18)}, kCpuid},
};

TEST(CpuFeatures, FollowFromTheAnswers) {
  for (const Row& row : kRows) EXPECT_EQ(cpu_features_from(row.answers), row.features) << row.processor;
}

// Each wrapper answers exactly as its check does, and writes nothing when the feature is absent.
TEST(CpuFeatures, WrappersFollowTheirChecks) {
  EXPECT_TRUE(cpu_has(CpuFeature::cpuid));  // every processor that runs these tests has it
  uint64_t t1 = 0, t2 = 0;
  ASSERT_EQ(cpu_read_tsc(&t1), cpu_has(CpuFeature::tsc));
  if (cpu_has(CpuFeature::tsc)) {
    ASSERT_TRUE(cpu_read_tsc(&t2));
    EXPECT_GT(t2, t1);
  } else {
    EXPECT_EQ(t1, 0u);
  }
  struct Source {
    CpuFeature feature;
    bool (*read)(uint32_t*);
  };
  for (Source s : {Source{CpuFeature::rdrand, cpu_rdrand}, Source{CpuFeature::rdseed, cpu_rdseed}}) {
    uint32_t words[4] = {};
    bool all = true;
    for (uint32_t& w : words) all = s.read(&w) && all;
    if (!cpu_has(s.feature)) {
      EXPECT_FALSE(all);
      for (uint32_t w : words) EXPECT_EQ(w, 0u);
    } else {
      EXPECT_TRUE(all);  // a few words in a row: the unit gives them within the tries
      EXPECT_FALSE(words[0] == words[1] && words[1] == words[2] && words[2] == words[3]);
    }
  }
}

}  // namespace
