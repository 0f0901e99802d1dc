// The DOS console: the small terminal of MS-DOS on the PC-9801 that turns the
// bytes a program prints into characters and attributes in text VRAM.
//
// What it understands (everything else is consumed and ignored):
//   controls   CR, LF (down one row, no CR), BS, BEL (on_bell), TAB (cursor
//              to the next multiple of 8, nothing written; from columns
//              72..79 to column 0 of the next row); other bytes below 20h
//              are ignored.
//   ESC [ ...  H f (position, 1-based, missing or 0 = 1), A B C D (moves,
//              missing or 0 = 1), J and K (0 / 1 / 2), m (SGR), s u (save,
//              restore), >1h >1l (function-key line hidden / shown), >5h >5l
//              (cursor hidden / shown).
//   ESC = r c  cursor to row r-20h, column c-20h (the PC-98 console's own
//              positioning); ESC * clears the screen and homes the cursor;
//              ESC ( x and ESC ) x (character set selection) are consumed.
//   text       Shift-JIS pairs as double-width JIS X 0208 characters, every
//              other byte 20h..FFh as a single-width character.
//
// Choices (pc98-facts leaves them open):
//   - Cleared cells hold character 20h (byte 1 = 0) with attribute E1h, not
//     the current attribute. The console never writes the odd attribute
//     bytes.
//   - The cursor never leaves the console area: rows 0..23 while the
//     function-key line is shown, 0..24 while hidden; positions are clamped
//     to it. Writing the last column wraps at once (the cursor goes to column
//     0 of the next row, scrolling at the bottom), so the bottom right cell
//     of the area cannot be written without a scroll, as on the real console.
//   - A double-width character that would start on column 79 first wraps;
//     the cell at column 79 is left as it was.
//   - SGR starts from the current attribute: 30..37 replace the colour bits
//     only, 40..47 replace them and set reverse; 1, 2 and the rest are
//     ignored.
//   - A byte that cannot belong to an escape sequence (a control, 80h..FFh)
//     ends it; the sequence is ignored and the byte is handled as output. A
//     sequence longer than the buffer is dropped whole, up to its final byte.
//   - Hiding the function-key line while it is hidden does nothing; showing
//     it always redraws row 24.
#pragma once

#include <cstdint>
#include <functional>

#include "machine/memory.hpp"
#include "machine/screen.hpp"
#include "machine/text_cell.hpp"

namespace pc98 {

constexpr uint8_t kConsoleDefaultAttr = kAttrWhite | kAttrShown;
constexpr uint8_t kFunctionKeyAttr = kAttrWhite | kAttrReverse | kAttrShown;

class DosConsole {
 public:
  // Writes into text VRAM (A000h) and its attributes (A200h) of `memory`.
  explicit DosConsole(Memory& memory);

  // DOS start-up: screen cleared, default attribute, cursor shown at the
  // top left, function-key line shown on the last row.
  void reset();

  // One byte of console output (escape sequences, Shift-JIS, controls).
  void put(uint8_t byte);

  Cursor cursor() const;
  bool function_keys_shown() const;
  uint8_t attribute() const;  // the attribute that text is written with now

  // Called for BEL (07h); the machine sounds the bell.
  std::function<void()> on_bell;

 private:
  enum class State : uint8_t {
    Text,     // plain output
    Escape,   // after ESC
    Csi,      // after ESC [, collecting into esc_buffer_
    CsiDrop,  // a too-long ESC [ sequence, dropped up to its final byte
    Locate1,  // after ESC =, waiting for the row byte
    Locate2,  // after ESC = r, waiting for the column byte
    Charset,  // after ESC ( or ESC ), one byte to swallow
  };
  static constexpr int kEscBufferSize = 32;
  static constexpr int kMaxParams = 16;

  void put_text(uint8_t byte);
  void control(uint8_t byte);
  void escape(uint8_t byte);
  void csi(uint8_t byte);
  void run_csi(uint8_t final_byte);
  void sgr(const int* params, int count);

  void write_single(uint8_t code);
  void write_double(uint8_t c1, uint8_t c2);
  void advance(int cells);
  void line_feed();
  void scroll_up();

  int last_row() const { return keys_shown_ ? kTextRows - 2 : kTextRows - 1; }
  void clamp_cursor();
  void set_cell(int row, int column, uint8_t byte0, uint8_t byte1, uint8_t attr);
  // Clears cells [first, last] in reading order (cell index 80*row+column).
  void clear_cells(int first, int last);
  void draw_function_keys();
  void show_function_keys(bool shown);

  Memory& memory_;
  int column_ = 0;
  int row_ = 0;
  bool cursor_shown_ = true;
  bool keys_shown_ = true;
  uint8_t attr_ = kConsoleDefaultAttr;
  int saved_column_ = 0;
  int saved_row_ = 0;
  // Escape sequence being parsed.
  State state_ = State::Text;
  uint8_t esc_buffer_[kEscBufferSize] = {};
  int esc_length_ = 0;
  uint8_t locate_row_ = 0;  // the row byte of ESC = r c
  // First byte of a Shift-JIS pair, 0 when none.
  uint8_t lead_ = 0;
};

}  // namespace pc98
