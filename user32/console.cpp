// console.cpp -- console message boxes.
#include "console.h"

namespace user32 {

namespace {
constexpr uint8_t kTextMode = 3;      // 80 by 25 colour text
constexpr uint8_t kKeepScreen = 0x80;  // mode bit asking the BIOS to keep the screen contents

void end_line(const Console& console) {
  console.put('\r');
  console.put('\n');
}
}  // namespace

void dos_write_text(const Console& console, const char* text) {
  if (!text) return;
  uint8_t last = 0;
  for (const uint8_t* p = reinterpret_cast<const uint8_t*>(text); *p; last = *p++) {
    if (*p == '\n' && last != '\r') console.put('\r');
    console.put(*p);
  }
}

int message_box(const Console& console, const char* text, const char* caption) {
  if ((console.video_mode() & ~kKeepScreen) != kTextMode) console.set_video_mode(kTextMode);
  dos_write_text(console, caption);
  end_line(console);
  dos_write_text(console, text);
  end_line(console);
  return 1;
}

}  // namespace user32
