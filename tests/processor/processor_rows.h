// processor_rows.h -- the library exports that draw on a processor feature the 486 may lack (the
// time-stamp counter, the random-number instructions), run in processor_client.exe on the
// emulated 486 of extender_host and checked by processor_test.cpp. Arguments are 32-bit stack
// words: kOut is the address of the record the call fills (kOutBytes long, zeroed before each
// call), anything else the number itself. Every call must give `answer`, and no two records a row
// fills may be alike, within one process or across two.
#pragma once
#include <stdint.h>

constexpr uint32_t kOut = 0xF0000000u;
constexpr unsigned kOutBytes = 16;

struct ProcessorRow {
  const char* dll;
  const char* name;
  unsigned argc;
  uint32_t args[4];
  uint32_t answer;
};

const ProcessorRow kProcessorRows[] = {
    {"kit_ole32.dll", "CoCreateGuid", 1, {kOut}, 0},  // S_OK and a new identifier
};
constexpr unsigned kProcessorRowCount = sizeof kProcessorRows / sizeof kProcessorRows[0];
