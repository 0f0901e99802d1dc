// The binding to LIO: its vectors, its work area, and one operation per
// service that fills the parameter block and raises the service.
#include "graphics/lio.hpp"

#include "machine/services.hpp"
#include "runtime/dos.hpp"

namespace porutanga {

// An operation here writes its arguments as packed bytes and words at fixed offsets from the start
// of one work segment, and lio_call then raises the service's interrupt with DS:BX on that block
// and hands back AX. The block is shared, so each call overwrites what the last one left, and
// bytes a call does not write keep their old contents. lio_init has to succeed before anything is
// drawn: until then this segment is 0, and the parameter writes would land in the interrupt vector
// table. lio_iret_restore undoes the C5h vector before the program's memory goes away.
uint16_t lio_work_segment = 0;
// Serves twice: as the segment of the C5h stub, and as a word in the line and circle blocks.
uint16_t lio_data_segment = 0;
pc98::FarPtr lio_iret_old_vector;
// A separate flag, because the saved vector's own value cannot tell "not saved" from a saved
// 0000:0000.
uint16_t lio_iret_saved = 0;

namespace {

constexpr uint16_t kIvtSegment = 0x0000;
constexpr uint16_t kVectorBytes = 4;

// Two IRETs in a row; vector C5h points at the first.
constexpr uint8_t kIretOpcode = 0xCF;
// Needs static storage: the CPU vector still refers to these bytes after lio_init returns.
const uint8_t lio_iret_stub[2] = {kIretOpcode, kIretOpcode};

// GLINE's type word: line, box, and the filled box (type 2 with byte 10,
// "fill with the colour at 11", set).
constexpr int16_t kGlineLine = 0x0000;
constexpr int16_t kGlineBox = 0x0001;
// Stored low byte first at offset 9, so 02 lands in byte 9 and 01 in byte 10.
constexpr int16_t kGlineBoxFill = 0x0102;

constexpr int16_t kGcircleFilled = 0x20;
constexpr int16_t kGcircleFillColourDefault = 0xFF;

constexpr int16_t kGpaintWord6 = 0x0A00;
constexpr int16_t kGpaintWord8 = 0x06A0;

constexpr int16_t kScreenRight = 639;
constexpr int16_t kScreenBottom = 399;
constexpr int16_t kColourDefault = 0xFF;

// Writes the offset word first and the segment word after it, as the real-mode table is laid out.
// For C5h (197) the pair sits at 4 x 197 = 0314h and 0316h.
void set_vector(uint8_t vector, uint16_t segment, uint16_t offset) {
  const auto at = static_cast<uint16_t>(kVectorBytes * vector);
  pc98::pokew(kIvtSegment, at, offset);
  pc98::pokew(kIvtSegment, static_cast<uint16_t>(at + 2), segment);
}

pc98::FarPtr vector_at(uint8_t vector) {
  const auto at = static_cast<uint16_t>(kVectorBytes * vector);
  const uint16_t offset = pc98::peekw(kIvtSegment, at);
  return {pc98::peekw(kIvtSegment, static_cast<uint16_t>(at + 2)), offset};
}

// The fields are packed without alignment: the kind word at 9 covers bytes 9 and 10, and the fill
// colour follows directly at 11.
int16_t lio_line_kind(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t colour, int16_t kind,
                      int16_t fill_colour) {
  lio_param_word(0, x1);
  lio_param_word(2, y1);
  lio_param_word(4, x2);
  lio_param_word(6, y2);
  lio_param_byte(8, colour);
  lio_param_word(9, kind);
  lio_param_word(11, fill_colour);
  lio_param_byte(13, 0);
  lio_param_word(14, 0);
  lio_param_word(16, static_cast<int16_t>(lio_data_segment));
  return lio_call(kLioGline);
}

}  // namespace

// Keeps only the low byte, so -1 is stored as FFh and 256 as 0.
void lio_param_byte(uint16_t offset, int16_t value) {
  pc98::pokeb(lio_work_segment, offset, pc98::lo(static_cast<uint16_t>(value)));
}

void lio_param_word(uint16_t offset, int16_t value) {
  pc98::pokew(lio_work_segment, offset, static_cast<uint16_t>(value));
}

int16_t lio_call(uint8_t vector) {
  pc98::Regs regs;
  regs.ds = lio_work_segment;
  regs.bx = 0;  // the parameter block is at DS:0
  pc98::int86x(vector, regs);
  return static_cast<int16_t>(regs.ax);
}

// Returns -1 with no vector or segment changed if the work area cannot be had, and 0 otherwise;
// the results of the two set-up services are not checked.
int16_t lio_init() {
  const uint16_t work = dos_allocate(kLioWorkBytes / kParagraphBytes);
  if (work == 0) return -1;

  lio_data_segment = pc98::data_segment();
  lio_work_segment = work;

  // The library's vectors come from its own entry table; what they held
  // before is not kept.
  for (uint8_t i = 0; i < kLioServiceCount; ++i) {
    // For i = 2 the offset is read at 0006h + 8 = 000Eh and goes to the third vector from
    // kLioGinit.
    const auto entry = static_cast<uint16_t>(kLioEntryTable + kLioEntryStride * i);
    set_vector(static_cast<uint8_t>(kLioGinit + i), kLioRomSegment,
               pc98::peekw(kLioRomSegment, entry));
  }
  set_vector(kLioGcopy, kLioRomSegment, pc98::peekw(kLioRomSegment, kLioEntryTableCE));
  // Vector C5h is left pointing into this program's data, which DOS frees
  // at the exit: what it held is kept for lio_iret_restore.
  lio_iret_old_vector = vector_at(kLioIretVector);
  // Set only once the old vector is held, and before the stub replaces it.
  lio_iret_saved = 1;
  set_vector(kLioIretVector, lio_data_segment,
             pc98::data_offset(lio_iret_stub, sizeof lio_iret_stub));

  // Can be raised only now that the vectors and the work segment are in place.
  lio_call(kLioGinit);

  // The view is the whole 640 x 400 screen, given by its inclusive corners.
  lio_param_word(0, 0);
  lio_param_word(2, 0);
  lio_param_word(4, kScreenRight);
  lio_param_word(6, kScreenBottom);
  lio_param_byte(8, kColourDefault);
  lio_param_byte(9, kColourDefault);
  lio_call(kLioGview);
  return 0;
}

// The flag stays set, so a repeated call simply writes the same vector again.
void lio_iret_restore() {
  if (lio_iret_saved == 0) return;
  set_vector(kLioIretVector, lio_iret_old_vector.seg, lio_iret_old_vector.off);
}

int16_t lio_screen(int16_t mode, int16_t sw, int16_t active, int16_t display) {
  lio_param_byte(0, mode);
  lio_param_byte(1, sw);
  lio_param_byte(2, active);
  lio_param_byte(3, display);
  return lio_call(kLioGscreen);
}

int16_t lio_cls() { return lio_call(kLioGcls); }

int16_t lio_palette(int16_t palette, int16_t colour) {
  lio_param_byte(0, palette);
  lio_param_byte(1, colour);
  return lio_call(kLioGcolor2);
}

int16_t lio_pset(int16_t x, int16_t y, int16_t colour) {
  lio_param_word(0, x);
  lio_param_word(2, y);
  lio_param_byte(4, colour);
  return lio_call(kLioGpset);
}

int16_t lio_line(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t colour) {
  return lio_line_kind(x1, y1, x2, y2, colour, kGlineLine, 0);
}

int16_t lio_box(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t colour) {
  return lio_line_kind(x1, y1, x2, y2, colour, kGlineBox, 0);
}

// The one colour is passed twice, for the outline and for the interior.
int16_t lio_boxfill(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t colour) {
  return lio_line_kind(x1, y1, x2, y2, colour, kGlineBoxFill, colour);
}

int16_t lio_circle(int16_t x, int16_t y, int16_t rx, int16_t ry, int16_t colour, int16_t fill) {
  lio_param_word(0, x);
  lio_param_word(2, y);
  lio_param_word(4, rx);
  lio_param_word(6, ry);
  lio_param_byte(8, colour);
  if (fill == 0) {
    lio_param_byte(9, 0);
  } else if (fill == 1) {
    lio_param_byte(9, kGcircleFilled);
    lio_param_byte(18, kGcircleFillColourDefault);
  }
  // This block takes the data segment at 21, not at 16 as the line block does.
  lio_param_word(21, static_cast<int16_t>(lio_data_segment));
  return lio_call(kLioGcircle);
}

int16_t lio_paint(int16_t x, int16_t y, int16_t fill_colour, int16_t border_colour) {
  lio_param_word(0, x);
  lio_param_word(2, y);
  lio_param_byte(4, fill_colour);
  lio_param_byte(5, border_colour);
  lio_param_word(6, kGpaintWord6);
  lio_param_word(8, kGpaintWord8);
  return lio_call(kLioGpaint1);
}

int16_t lio_get(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t w4, int16_t w5,
                int16_t w6) {
  lio_param_word(0, x1);
  lio_param_word(2, y1);
  lio_param_word(4, x2);
  lio_param_word(6, y2);
  lio_param_word(8, w4);
  lio_param_word(10, w5);
  lio_param_word(12, w6);
  return lio_call(kLioGget);
}

int16_t lio_put(int16_t x, int16_t y, int16_t w2, int16_t w3, int16_t w4, int16_t w5) {
  lio_param_word(0, x);
  lio_param_word(2, y);
  lio_param_word(4, w2);
  lio_param_word(6, w3);
  lio_param_word(8, w4);
  lio_param_word(10, w5);
  return lio_call(kLioGput1);
}

// The result is 0 to 255 and so never negative: an AX of FF03h comes back as 3.
int16_t lio_point(int16_t x, int16_t y) {
  lio_param_word(0, x);
  lio_param_word(2, y);
  // AL alone: the palette number of the dot, whatever AH holds.
  return pc98::lo(static_cast<uint16_t>(lio_call(kLioGpoint2)));
}

// The block wants the vertical amount first, the reverse of the argument order.
int16_t lio_roll(int16_t horizontal, int16_t vertical) {
  lio_param_word(0, vertical);
  lio_param_word(2, horizontal);
  lio_param_word(4, 0);
  return lio_call(kLioGroll);
}

}  // namespace porutanga
