// The binding to LIO, the graphics library in the PC-9801's ROM.
#pragma once

#include <cstdint>

namespace porutanga {

constexpr uint16_t kLioWorkBytes = 5120;

// LIO in ROM: a table of entry offsets within its segment, one per service.
constexpr uint16_t kLioRomSegment = 0xF990;
constexpr uint16_t kLioEntryTable = 0x0006;    // + 4 x i: vector A0h + i
constexpr uint16_t kLioEntryTableCE = 0x0046;  // vector CEh
constexpr uint16_t kLioEntryStride = 4;
constexpr uint8_t kLioServiceCount = 16;

// The services, each a software interrupt.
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

extern uint16_t lio_work_segment;  // 0 until lio_init has the work area
extern uint16_t lio_data_segment;

void lio_param_byte(uint16_t offset, int16_t value);
void lio_param_word(uint16_t offset, int16_t value);
int16_t lio_call(uint8_t vector);

int16_t lio_init();
int16_t lio_screen(int16_t mode, int16_t sw, int16_t active, int16_t display);
int16_t lio_cls();
int16_t lio_palette(int16_t palette, int16_t colour);
int16_t lio_pset(int16_t x, int16_t y, int16_t colour);
int16_t lio_line(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t colour);
int16_t lio_box(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t colour);
int16_t lio_boxfill(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t colour);
int16_t lio_circle(int16_t x, int16_t y, int16_t rx, int16_t ry, int16_t colour, int16_t fill);
int16_t lio_paint(int16_t x, int16_t y, int16_t fill_colour, int16_t border_colour);
int16_t lio_get(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t w4, int16_t w5, int16_t w6);
int16_t lio_put(int16_t x, int16_t y, int16_t w2, int16_t w3, int16_t w4, int16_t w5);
int16_t lio_point(int16_t x, int16_t y);
int16_t lio_roll(int16_t horizontal, int16_t vertical);

}  // namespace porutanga
