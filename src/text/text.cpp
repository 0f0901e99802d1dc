// Text screen output: escape sequences of the DOS console, and the cell
// writer that puts the moving figures straight into text VRAM.
#include "text/text.hpp"

#include "machine/services.hpp"
#include "runtime/vectors.hpp"

namespace porutanga {

namespace {

constexpr uint8_t kDosPrintString = 0x09;

constexpr uint8_t kEsc = 0x1B;
constexpr char kDosStringEnd = '$';

// The sequences go to DOS by address, so they are static strings of the
// program's data, each closed by DOS's "$".
constexpr char kCursorHide[] = "\x1b[>5h$";
constexpr char kCursorShow[] = "\x1b[>5l$";
constexpr char kFunctionKeysHide[] = "\x1b[>1h$";
constexpr char kFunctionKeysShow[] = "\x1b[>1l$";
constexpr char kAttributesNormal[] = "\x1b[m$";
constexpr char kClearScreen[] = "\x1b[2J$";
constexpr char kClearAbove[] = "\x1b[1J$";
constexpr char kClearBelow[] = "\x1b[0J$";

// The console numbers its colours red-first; ours are blue-first.
constexpr char con_color_digits[8] = {'0', '4', '1', '5', '2', '6', '3', '7'};

constexpr uint8_t tvram_color_bits[8] = {0x00, 0x20, 0x40, 0x60, 0x80, 0xA0, 0xC0, 0xE0};
constexpr uint8_t tvram_effect_bits[4] = {0x00, 0x04, 0x02, 0x06};
constexpr uint8_t kAttrShown = 0x01;

// A JIS row byte is stored 20h lower; the right half of a double-width
// character carries the cell byte with bit 7 set.
constexpr uint8_t kJisRowBias = 0x20;
constexpr uint8_t kRightHalfBit = 0x80;

void put_two_digits(int value) {
  con_putc(static_cast<int16_t>('0' + value / 10));
  con_putc(static_cast<int16_t>('0' + value % 10));
}

}  // namespace

int16_t con_putc(int16_t ch) {
  pc98::Regs regs;
  regs.ax = pc98::lo(static_cast<uint16_t>(ch));
  pc98::int86x(kIntDosFastPutc, regs);
  return static_cast<int16_t>(pc98::lo(static_cast<uint16_t>(ch)));
}

int16_t con_puts(const char* text) {
  uint16_t length = 0;
  while (text[length] != kDosStringEnd) ++length;
  ++length;  // DOS reads up to and including the "$"
  pc98::Regs regs;
  regs.ax = pc98::word(kDosPrintString, 0);
  regs.ds = pc98::data_segment();
  regs.dx = pc98::data_offset(text, length);
  pc98::int86x(kIntDos, regs);
  return 0;
}

int16_t con_cursor(int16_t state) {
  if (state == 0) {
    con_puts(kCursorHide);
  } else if (state == 1) {
    con_puts(kCursorShow);
  } else {
    return -1;
  }
  return 0;
}

int16_t con_function_keys(int16_t state) {
  if (state == 0) {
    con_puts(kFunctionKeysHide);
  } else if (state == 1) {
    con_puts(kFunctionKeysShow);
  } else {
    return -1;
  }
  return 0;
}

int16_t con_locate(int16_t x, int16_t y) {
  if (x < 0 || x >= kTextColumns || y < 0 || y >= kTextRows) return -1;
  // ESC [ row ; column H, both from 1 and always two digits.
  con_putc(kEsc);
  con_putc('[');
  put_two_digits(y + 1);
  con_putc(';');
  put_two_digits(x + 1);
  con_putc('H');
  return 0;
}

int16_t con_color(int16_t mode, int16_t colour) {
  if (mode < 0 || mode > 3 || colour < 0 || colour > 7) return -1;
  // Start from normal so that blink or reverse of the last text is gone.
  con_puts(kAttributesNormal);
  con_putc(kEsc);
  con_putc('[');
  con_putc((mode & 2) != 0 ? '5' : '0');  // blink
  con_putc(';');
  con_putc((mode & 1) != 0 ? '4' : '3');  // 4x: the colour, reversed
  con_putc(con_color_digits[colour]);
  con_putc('m');
  return 0;
}

void con_clear_screen() { con_puts(kClearScreen); }

void con_clear_above() { con_puts(kClearAbove); }

void con_clear_below() { con_puts(kClearBelow); }

void tvram_put(int16_t x, int16_t y, int16_t effect, int16_t colour, uint16_t code) {
  // A cell off the screen would land in the attribute plane or past it:
  // such a call writes nothing. A stray effect or colour is folded into its
  // table rather than read past it.
  const int16_t last_column = code <= 0xFF ? kTextColumns - 1 : kTextColumns - 2;
  if (x < 0 || x > last_column || y < 0 || y >= kTextRows) return;
  const auto offset = static_cast<uint16_t>(2 * (kTextColumns * y + x));
  const auto next = static_cast<uint16_t>(offset + 2);
  if (code <= 0xFF) {
    pc98::pokeb(kTextVramSegment, offset, pc98::lo(code));
    pc98::pokeb(kTextVramSegment, static_cast<uint16_t>(offset + 1), 0);
  } else {
    const auto row = static_cast<uint8_t>(pc98::hi(code) - kJisRowBias);
    const uint8_t cell = pc98::lo(code);
    pc98::pokeb(kTextVramSegment, offset, row);
    pc98::pokeb(kTextVramSegment, static_cast<uint16_t>(offset + 1), cell);
    pc98::pokeb(kTextVramSegment, next, row);
    pc98::pokeb(kTextVramSegment, static_cast<uint16_t>(next + 1),
                static_cast<uint8_t>(cell + kRightHalfBit));
  }
  const auto attribute = static_cast<uint8_t>(tvram_color_bits[colour & 7] +
                                              tvram_effect_bits[effect & 3] + kAttrShown);
  pc98::pokeb(kTextAttrSegment, offset, attribute);
  if (code > 0xFF) pc98::pokeb(kTextAttrSegment, next, attribute);
}

}  // namespace porutanga
