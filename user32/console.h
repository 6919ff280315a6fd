// console.h -- message boxes as two lines of console text, through DOS and the BIOS video service.
#pragma once
#include <stdint.h>

namespace user32 {

// The extender's services a message box uses.
struct Console {
  uint8_t (*video_mode)();        // int 10h AH=0Fh: the current mode in AL
  void (*set_video_mode)(uint8_t);  // int 10h AH=00h
  void (*put)(uint8_t);             // int 21h AH=02h: one character
};

// Switches to 80x25 colour text (mode 3) unless already there, writes the caption line and the text
// line, and gives 1 (the OK button): no key is awaited.
int message_box(const Console& console, const char* text, const char* caption);

// The same for wide text, each unit written as its byte in the active OEM code page.
int message_box_w(const Console& console, const uint16_t* text, const uint16_t* caption);

}  // namespace user32
