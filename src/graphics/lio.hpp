// The binding to LIO, the graphics library in the PC-9801's ROM.
#pragma once

#include <cstdint>

#include "machine/services.hpp"
#include "runtime/vectors.hpp"

namespace porutanga {

constexpr uint16_t kLioWorkBytes = 5120;

// LIO in ROM: a table of entry offsets within its segment, one per service.
constexpr uint16_t kLioRomSegment = 0xF990;
constexpr uint16_t kLioEntryTable = 0x0006;    // + 4 x i: vector A0h + i
constexpr uint16_t kLioEntryTableCE = 0x0046;  // vector CEh
constexpr uint16_t kLioEntryStride = 4;
constexpr uint8_t kLioServiceCount = 16;

extern uint16_t lio_work_segment;  // 0 until lio_init has the work area
extern uint16_t lio_data_segment;
// What vector C5h held before lio_init pointed it at the IRET stub.
extern pc98::FarPtr lio_iret_old_vector;
extern uint16_t lio_iret_saved;

void lio_param_byte(uint16_t offset, int16_t value);
void lio_param_word(uint16_t offset, int16_t value);
int16_t lio_call(uint8_t vector);

int16_t lio_init();
// Vector C5h back to what lio_init found there; nothing before lio_init.
void lio_iret_restore();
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
