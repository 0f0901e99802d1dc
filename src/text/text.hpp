// Text screen output: the DOS console's escape sequences, and the direct
// writer of character cells into text VRAM.
#pragma once

#include <cstdint>

namespace porutanga {

// Text VRAM: the character plane and the attribute plane, two bytes a cell.
constexpr uint16_t kTextVramSegment = 0xA000;
constexpr uint16_t kTextAttrSegment = 0xA200;
constexpr int16_t kTextColumns = 80;
constexpr int16_t kTextRows = 25;

// One character through DOS INT 29h (fast console output): its low byte.
int16_t con_putc(int16_t ch);
// A "$"-terminated string of the program's data through DOS function 09h.
int16_t con_puts(const char* text);

int16_t con_cursor(int16_t state);                // 0 hide, 1 show
int16_t con_function_keys(int16_t state);         // 0 hide, 1 show
int16_t con_locate(int16_t x, int16_t y);         // column 0..79, row 0..24
int16_t con_color(int16_t mode, int16_t colour);  // mode 0..3, colour 0..7
void con_clear_screen();
void con_clear_above();
void con_clear_below();

// One single-width (code 0..255) or double-width (JIS X 0208) character
// with its display effect (0..3) and colour (0..7), straight into VRAM.
void tvram_put(int16_t x, int16_t y, int16_t effect, int16_t colour, uint16_t code);

}  // namespace porutanga
