// Text VRAM as a person reads it: character cells decoded to UTF-8 through
// code page 932, the code page the PC-9801's MS-DOS used.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace host {

// What a decoded cell is, for hosts that lay the text out themselves.
enum class CellKind {
  Single,  // a single-width code
  Left,    // the left half of a double-width character
  Right,   // the right half, the one with bit 7 of byte 1 set
};

// The first byte of a single-width code that is drawn from the JIS X 0201
// katakana half of the font.
constexpr uint8_t kHalfKatakanaFirst = 0xA1;
constexpr uint8_t kHalfKatakanaLast = 0xDF;

// UTF-8 of a single-width code: ASCII for 20h..7Eh, half-width katakana for
// A1h..DFh, a space for everything else.
std::string decode_single(uint8_t code);
// UTF-8 of a JIS X 0208 row/cell code (21h..7Eh each), through code page
// 932; U+FFFD where the code page has no character there.
std::string decode_jis(uint8_t row, uint8_t cell);
// Shift-JIS bytes of a JIS X 0208 row/cell code.
uint16_t jis_to_sjis(uint8_t row, uint8_t cell);

// One text row (`columns` cells of two bytes each, as in text VRAM): a
// double-width character takes the place of its two cells, a half without
// its partner becomes a space. Trailing spaces are removed.
std::string decode_row(const uint8_t* cells, int columns);
// All rows of a text plane of 80 x 25 cells.
std::vector<std::string> decode_screen(const uint8_t* chars);

// The non-empty rows of a text plane, each with a line break: what stays on
// the screen when the program exits, for printing to the host's stdout.
std::string screen_rows_text(const uint8_t* chars);

// UTF-8 text (a command-line argument) as code page 932 bytes; false when a
// character has no place in it.
bool utf8_to_cp932(std::string_view utf8, std::string& out);

}  // namespace host
