// processor_test.cpp -- the exports of processor_rows.h on an 80486 without a time-stamp counter:
// two clients at once in the emulated host, each calling every row; no instruction the 486 lacks
// may run, every call gives its answer, and no record repeats, within a process or across both.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "process.h"
#include "processor_rows.h"

namespace {

constexpr unsigned kCalls = 16;

ProcessResult run_client() {
  ProcessOptions o;
  o.no_input = true;
  return run_process(quote_arg(bin_dir() + "processor_client.exe") + " " + std::to_string(kCalls), o);
}

TEST(Processor486, ExportsRunWithoutWhatTheProcessorLacks) {
  ProcessResult runs[2];
  std::thread other([&] { runs[1] = run_client(); });
  runs[0] = run_client();
  other.join();
  if (runs[0].code == 3) GTEST_SKIP() << runs[0].out;

  std::set<std::string> records[kProcessorRowCount];
  unsigned seen[kProcessorRowCount] = {};
  for (const ProcessResult& r : runs) {
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind("lacking ", 0) == 0) {
        ADD_FAILURE() << "ran an instruction the 486 lacks: " << line;
        continue;
      }
      unsigned row = 0;
      unsigned long answer = 0;
      char hex[2 * kOutBytes + 1] = {};
      if (sscanf(line.c_str(), "%u %lx %32s", &row, &answer, hex) != 3 || row >= kProcessorRowCount) continue;
      const ProcessorRow& want = kProcessorRows[row];
      EXPECT_EQ(answer, want.answer) << want.dll << " " << want.name;
      EXPECT_TRUE(records[row].insert(hex).second) << want.dll << " " << want.name << " repeated " << hex;
      ++seen[row];
    }
  }
  for (unsigned row = 0; row < kProcessorRowCount; ++row)
    EXPECT_EQ(seen[row], 2 * kCalls) << kProcessorRows[row].dll << " " << kProcessorRows[row].name;
}

}  // namespace
