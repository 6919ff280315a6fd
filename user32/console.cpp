// console.cpp -- console message boxes.
#include "console.h"
#include "codepage.h"

namespace user32 {

namespace {
constexpr uint8_t kTextMode = 3;      // 80 by 25 colour text
constexpr uint8_t kKeepScreen = 0x80;  // mode bit asking the BIOS to keep the screen contents

void end_line(const Console& console) {
  console.put('\r');
  console.put('\n');
}

uint8_t as_byte(uint8_t c) { return c; }

// Line ends are judged on the source units before Out converts them, with last holding the
// previous unit: "a\nb" goes out as a, CR, LF, b, while an existing "\r\n" gains no second CR.
template <typename Unit, uint8_t (*Out)(Unit)>
void write_units(const Console& console, const Unit* text) {
  if (!text) return;
  Unit last = 0;
  for (const Unit* p = text; *p; last = *p++) {
    if (*p == '\n' && last != '\r') console.put('\r');
    console.put(Out(*p));
  }
}

template <typename Unit, uint8_t (*Out)(Unit)>
int show_box(const Console& console, const Unit* text, const Unit* caption) {
  // Mode 0x83 is mode 3 with the keep bit, so masking leaves 3 and the mode is not set again; 0x13
  // does cause a switch.
  if ((console.video_mode() & ~kKeepScreen) != kTextMode) console.set_video_mode(kTextMode);
  // A null caption writes nothing here, but its line end still follows, leaving an empty line.
  write_units<Unit, Out>(console, caption);
  end_line(console);
  write_units<Unit, Out>(console, text);
  end_line(console);
  return 1;
}
}  // namespace

int message_box(const Console& console, const char* text, const char* caption) {
  return show_box<uint8_t, as_byte>(console, reinterpret_cast<const uint8_t*>(text),
                                    reinterpret_cast<const uint8_t*>(caption));
}

int message_box_w(const Console& console, const uint16_t* text, const uint16_t* caption) {
  // Conversion follows the table active at the time of the call; under the identity table 0x20AC
  // goes out as 0xAC.
  return show_box<uint16_t, wide_to_oem>(console, text, caption);
}

}  // namespace user32
