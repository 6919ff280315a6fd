// pe_fuzz.cpp -- kitcheck's PE reader on arbitrary bytes: it must reject or parse, never read
// outside the data.
#include "pe.h"
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> bytes(data, data + size);
  kitcheck::PeResult r = kitcheck::parse_pe(bytes);
  (void)r;
  return 0;
}
