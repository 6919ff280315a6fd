// pointers_test.cpp -- every row of pointer_rows.h: a null pointer or an unmapped address in a
// pointer argument of a library export gives the documented answer and never ends the client.
// The calls run in pointer_client.exe; a row that ends it is reported, and the rest go on in a
// fresh client.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <string>

#include "pointer_rows.h"
#include "process.h"

TEST(BadPointers, EveryExportSurvivesAndAnswersAsDocumented) {
  unsigned next = 0;
  while (next < kPointerRowCount) {
    ProcessOptions o;
    o.no_input = true;
    ProcessResult r = run_process(quote_arg(bin_dir() + "hardening_pointer_client.exe") + " " + std::to_string(next), o);
    size_t at = 0;
    for (size_t end; (end = r.out.find('\n', at)) != std::string::npos; at = end + 1) {
      unsigned index = 0;
      unsigned long result = 0;
      // Lines of the system's crash report may follow the client's own.
      if (sscanf(r.out.c_str() + at, "%u %lu", &index, &result) != 2 || index != next) continue;
      const PointerRow& row = kPointerRows[index];
      if (row.want == kNonZero) {
        EXPECT_NE(result, 0u) << row.dll << " " << row.name << " (row " << index << ")";
      } else if (row.want != kAny) {
        EXPECT_EQ(result, row.want) << row.dll << " " << row.name << " (row " << index << ")";
      }
      next = index + 1;
    }
    if (r.code != 0 && next < kPointerRowCount) {
      const PointerRow& row = kPointerRows[next];
      ADD_FAILURE() << row.dll << " " << row.name << " (row " << next << ") ended the client, code " << std::hex
                    << r.code;
      ++next;
    }
  }
}
