// processor_rows.h -- the library exports that draw on a processor feature the 486 may lack (the
// time-stamp counter, the random-number instructions), run in processor_client.exe on the
// emulated 486 of extender_host and checked by processor_test.cpp. Arguments are 32-bit stack
// words: kOut is the address of the record the call fills (kOutBytes long, zeroed before each
// call), anything else the number itself. Every call must give `answer` (and `last_error`, where
// it is not kAnyError: the last error is cleared before each call). A row whose record is `fresh`
// fills it anew each time: no two records alike, within one process or across two; one whose
// record is `untouched` must leave it zeroed (a call that fails and writes nothing).
#pragma once
#include <stdint.h>

constexpr uint32_t kOut = 0xF0000000u;
constexpr unsigned kOutBytes = 16;
constexpr uint32_t kAnyError = ~0u;

enum class Record { fresh, untouched };

struct ProcessorRow {
  const char* dll;
  const char* name;
  unsigned argc;
  uint32_t args[5];
  uint32_t answer;
  uint32_t last_error;
  Record record;
};

const ProcessorRow kProcessorRows[] = {
    // S_OK and a new identifier
    {"kit_ole32.dll", "CoCreateGuid", 1, {kOut}, 0, kAnyError, Record::fresh},
    // no random-number instruction: FALSE, NTE_PROVIDER_DLL_FAIL, and no handle written
    {"kit_advapi32.dll", "CryptAcquireContextA", 5, {kOut, 0, 0, 1, 0}, 0, 0x8009001Du, Record::untouched},
    {"kit_advapi32.dll", "CryptAcquireContextW", 5, {kOut, 0, 0, 1, 0}, 0, 0x8009001Du, Record::untouched},
};
constexpr unsigned kProcessorRowCount = sizeof kProcessorRows / sizeof kProcessorRows[0];
