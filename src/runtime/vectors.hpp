// Every interrupt number the program raises or points somewhere, in one
// place: DOS, the keyboard BIOS, the ROM graphics library, and the vectors
// it takes over while it runs.
#pragma once

#include <cstdint>

namespace porutanga {

// DOS.
constexpr uint8_t kIntDos = 0x21;
constexpr uint8_t kIntDosFastPutc = 0x29;  // AL: one character to the console
constexpr uint8_t kVectorBreak = 0x23;     // raised by DOS for Ctrl-C

// The keyboard BIOS (AH: the service).
constexpr uint8_t kIntKeyboardBios = 0x18;

// The processor's and the interrupt controller's vectors the program hooks.
constexpr uint8_t kVectorNull05 = 0x05;   // BOUND, and on this machine COPY
constexpr uint8_t kVectorTimer = 0x08;    // level 0: the interval timer
constexpr uint8_t kVectorRetrace = 0x0A;  // level 2: the vertical retrace

// The ROM graphics library, one vector a service: A0h..AFh, and CEh.
constexpr uint8_t kLioGinit = 0xA0;
constexpr uint8_t kLioGscreen = 0xA1;
constexpr uint8_t kLioGview = 0xA2;
constexpr uint8_t kLioGcolor2 = 0xA4;
constexpr uint8_t kLioGcls = 0xA5;
constexpr uint8_t kLioGpset = 0xA6;
constexpr uint8_t kLioGline = 0xA7;
constexpr uint8_t kLioGcircle = 0xA8;
constexpr uint8_t kLioGpaint1 = 0xA9;
constexpr uint8_t kLioGget = 0xAB;
constexpr uint8_t kLioGput1 = 0xAC;
constexpr uint8_t kLioGroll = 0xAE;
constexpr uint8_t kLioGpoint2 = 0xAF;
constexpr uint8_t kLioGcopy = 0xCE;
// Vector C5h belongs with the library's vectors; it gets a bare IRET.
constexpr uint8_t kLioIretVector = 0xC5;

}  // namespace porutanga
