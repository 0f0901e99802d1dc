#include "host/render/screen_looks.hpp"

#include <algorithm>

#include "host/common/text_decode.hpp"

namespace host {

namespace {

constexpr int kPromptRows = pc98::kTextRows - 1;  // row 24 is the function-key line
constexpr int kCellBytes = 2;
constexpr int kRowBytes = pc98::kTextColumns * kCellBytes;
constexpr int kPaletteNumbers = 8;
constexpr int kColourPlanes = 3;

// A cell that shows nothing: a single-width code with no glyph of its own
// in the dumps (host/common/text_decode.hpp), a space among them.
bool blank_cell(const uint8_t* cell) {
  if (cell[1] != 0) return false;
  const uint8_t code = cell[0];
  return !((code > ' ' && code <= '~') ||
           (code >= kHalfKatakanaFirst && code <= kHalfKatakanaLast));
}

bool blank_cells(const uint8_t* row, int first, int end) {
  for (int column = first; column < end; ++column) {
    if (!blank_cell(row + column * kCellBytes)) return false;
  }
  return true;
}

// The single-width code of a cell, or 0 for half of a double-width one.
uint8_t single(const uint8_t* row, int column) {
  const uint8_t* cell = row + column * kCellBytes;
  return cell[1] == 0 ? cell[0] : 0;
}

// A DOS prompt in cells [0, end) of a row: "A:\>", "C:\GAMES>".
bool prompt_cells(const uint8_t* row, int end) {
  constexpr int kShortest = 4;  // "A:\>"
  if (end < kShortest) return false;
  const uint8_t drive = single(row, 0);
  if (drive < 'A' || drive > 'Z') return false;
  if (single(row, 1) != ':' || single(row, 2) != '\\' || single(row, end - 1) != '>') return false;
  for (int column = 3; column < end - 1; ++column) {
    const uint8_t code = single(row, column);
    if (code <= ' ' || code > '~' || code == '>') return false;
  }
  return true;
}

}  // namespace

bool graphics_in_sight(const pc98::Screen& screen) {
  if (!screen.graphics_shown) return false;
  if (screen.colour(0) != 0) return true;
  bool colours = false;
  for (int number = 1; number < kPaletteNumbers; ++number)
    colours = colours || screen.colour(number) != 0;
  if (!colours) return false;
  for (int plane = 0; plane < kColourPlanes; ++plane) {
    const uint8_t* bytes = screen.plane(plane);
    if (std::any_of(bytes, bytes + pc98::kPlaneBytes, [](uint8_t b) { return b != 0; })) {
      return true;
    }
  }
  return false;
}

bool shows_idle_prompt(const pc98::Screen& screen) {
  // In play and on the title screen the cursor is hidden: the common case
  // is answered without reading the screen.
  const pc98::Cursor cursor = screen.cursor;
  if (!cursor.shown || cursor.row < 0 || cursor.row >= kPromptRows) return false;
  if (cursor.column < 0 || cursor.column > pc98::kTextColumns) return false;
  const uint8_t* chars = screen.chars;
  for (int row = 0; row < kPromptRows; ++row) {
    const uint8_t* cells = chars + row * kRowBytes;
    if (row != cursor.row) {
      if (!blank_cells(cells, 0, pc98::kTextColumns)) return false;
      continue;
    }
    if (!prompt_cells(cells, cursor.column)) return false;
    if (!blank_cells(cells, cursor.column, pc98::kTextColumns)) return false;
  }
  return !graphics_in_sight(screen);
}

}  // namespace host
