/*
 * Interprets console output one byte at a time as a state machine and draws the result into text
 * VRAM. put() passes each byte to the handler of the current state: put_text() separates controls,
 * Shift-JIS pairs and single-width characters, while escape() and csi() gather a sequence that
 * run_csi() carries out at its final byte. Parser state, cursor and attribute live on between
 * calls, so a sequence or a character pair may be split at any point. Cells are changed through
 * set_cell() and scroll_up(), and the rows they touch are reported to the memory object.
 */
#include "machine/dos/console.hpp"

#include <algorithm>

namespace pc98 {

namespace {

constexpr uint8_t kEsc = 0x1B;
constexpr uint8_t kBlank = 0x20;
constexpr int kTabWidth = 8;
constexpr int kMaxParamValue = 9999;
constexpr int kCells = kTextColumns * kTextRows;
constexpr int kKeyRow = kTextRows - 1;

struct FunctionKeyField {
  int column;
  const char* label;
};
constexpr FunctionKeyField kFunctionKeys[] = {
    {4, "C1"},    {11, "CU"},  {18, "CA"},  {25, "S1"},  {32, "SU"},
    {42, "VOID"}, {49, "NWL"}, {56, "INS"}, {63, "REP"}, {70, "^Z"},
};
constexpr int kFunctionKeyFieldWidth = 6;

// Bytes A0h..DFh lie between the two lead ranges and are therefore printed as single-width
// characters.
bool is_lead(uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
bool is_trail(uint8_t b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC); }

// Shift-JIS pair to JIS X 0208 row byte (c1) and cell byte (c2).
void sjis_to_jis(uint8_t s1, uint8_t s2, uint8_t& c1, uint8_t& c2) {
  // Each lead byte covers two JIS rows, and a trail byte of 9Fh or more selects the second: 82h
  // A0h gives row 24h, cell 22h, while 83h 41h gives row 25h, cell 22h.
  int row = (s1 - (s1 >= 0xE0 ? 0xB0 : 0x70)) * 2;
  int cell;
  if (s2 < 0x9F) {
    row -= 1;
    // 7Fh is not a trail byte, so the cells after it move down by one: 7Eh is cell 5Fh and 80h is
    // cell 60h.
    cell = s2 - 0x1F - (s2 >= 0x80 ? 1 : 0);
  } else {
    cell = s2 - 0x7E;
  }
  c1 = static_cast<uint8_t>(row);
  c2 = static_cast<uint8_t>(cell);
}

// ANSI colour number (bit 0 red, 1 green, 2 blue) to attribute bits 5..7.
uint8_t colour_bits(int ansi) {
  uint8_t bits = 0;
  if (ansi & 1) bits |= kAttrRed;
  if (ansi & 2) bits |= kAttrGreen;
  if (ansi & 4) bits |= kAttrBlue;
  return bits;
}

}  // namespace

DosConsole::DosConsole(Memory& memory) : memory_(memory) {}

void DosConsole::reset() {
  state_ = State::Text;
  esc_length_ = 0;
  lead_ = 0;
  attr_ = kConsoleDefaultAttr;
  column_ = row_ = 0;
  saved_column_ = saved_row_ = 0;
  cursor_shown_ = true;
  keys_shown_ = true;
  clear_cells(0, kCells - 1);
  draw_function_keys();
}

Cursor DosConsole::cursor() const { return Cursor{column_, row_, cursor_shown_}; }
bool DosConsole::function_keys_shown() const { return keys_shown_; }
uint8_t DosConsole::attribute() const { return attr_; }

void DosConsole::put(uint8_t byte) {
  switch (state_) {
    case State::Text:
      put_text(byte);
      break;
    case State::Escape:
      escape(byte);
      break;
    case State::Csi:
    case State::CsiDrop:
      csi(byte);
      break;
    case State::Locate1:
      locate_row_ = byte;
      state_ = State::Locate2;
      break;
    case State::Locate2:
      state_ = State::Text;
      // Bytes below 20h give negative positions and large ones run past the edge, so the clamp
      // must follow. Row byte 25h and column byte 2Ah mean row 5, column 10.
      row_ = locate_row_ - 0x20;
      column_ = byte - 0x20;
      clamp_cursor();
      break;
    case State::Charset:
      state_ = State::Text;
      break;
  }
}

void DosConsole::put_text(uint8_t byte) {
  if (lead_ != 0) {
    uint8_t lead = lead_;
    // Cleared before the test, so a bad trail byte can itself start a new pair below.
    lead_ = 0;
    if (is_trail(byte)) {
      uint8_t c1 = 0, c2 = 0;
      sjis_to_jis(lead, byte, c1, c2);
      write_double(c1, c2);
      return;
    }
    // An invalid trail byte: the lead is dropped, the byte goes on below.
  }
  if (byte < 0x20) {
    control(byte);
  } else if (is_lead(byte)) {
    lead_ = byte;
  } else {
    write_single(byte);
  }
}

void DosConsole::control(uint8_t byte) {
  switch (byte) {
    case 0x07:
      if (on_bell) on_bell();
      break;
    case 0x08:
      if (column_ > 0) --column_;
      break;
    case 0x09:
      // Column 10 moves 6 cells to 16; a column already on a stop moves a full 8.
      advance((column_ / kTabWidth + 1) * kTabWidth - column_);
      break;
    case 0x0A:
      line_feed();
      break;
    case 0x0D:
      column_ = 0;
      break;
    case kEsc:
      state_ = State::Escape;
      break;
    default:
      break;
  }
}

void DosConsole::escape(uint8_t byte) {
  // Back to plain text first, so that each branch below which sets no other state ends the
  // sequence, and an ESC given to put_text() can start the next one.
  state_ = State::Text;
  if (byte < 0x20 || byte >= 0x7F) {
    put_text(byte);  // not part of a sequence (ESC ESC starts a new one)
    return;
  }
  switch (byte) {
    case '[':
      state_ = State::Csi;
      esc_length_ = 0;
      break;
    case '=':
      state_ = State::Locate1;
      break;
    case '*':
      clear_cells(0, kTextColumns * (last_row() + 1) - 1);
      column_ = row_ = 0;
      break;
    case '(':
    case ')':
      state_ = State::Charset;
      break;
    default:
      break;  // unknown, consumed
  }
}

void DosConsole::csi(uint8_t byte) {
  if (byte >= 0x40 && byte <= 0x7E) {
    // A dropped sequence also ends at its final byte but is not run.
    bool complete = state_ == State::Csi;
    state_ = State::Text;
    if (complete) run_csi(byte);
    // Reset only now, because run_csi() reads the collected bytes through this length.
    esc_length_ = 0;
  } else if (byte >= 0x20 && byte <= 0x3F) {
    if (state_ == State::Csi) {
      // The buffer takes 32 bytes; the 33rd turns the whole sequence into a dropped one, so a
      // cut-off parameter list is never run.
      if (esc_length_ < kEscBufferSize) {
        esc_buffer_[esc_length_++] = byte;
      } else {
        state_ = State::CsiDrop;
      }
    }
  } else {
    state_ = State::Text;
    esc_length_ = 0;
    put_text(byte);
  }
}

void DosConsole::run_csi(uint8_t final_byte) {
  int start = 0;
  bool is_private = esc_length_ > 0 && esc_buffer_[0] == '>';
  if (is_private) start = 1;

  // Parameters: decimal numbers separated by ';', -1 where one is missing.
  int params[kMaxParams];
  int count = 0;
  int current = -1;
  for (int i = start; i < esc_length_; ++i) {
    uint8_t c = esc_buffer_[i];
    if (c >= '0' && c <= '9') {
      // Capping at every digit keeps a long run of digits from overflowing: the largest value
      // before the cap is 99999.
      current = std::min((current < 0 ? 0 : current) * 10 + (c - '0'), kMaxParamValue);
    } else if (c == ';') {
      if (count < kMaxParams) params[count++] = current;
      current = -1;
    } else {
      return;  // another private marker or an intermediate byte: unknown
    }
  }
  // The last number has no ';' behind it and is stored here. An empty list therefore still yields
  // one missing parameter, which is how ESC [ m reaches sgr() as a reset.
  if (count < kMaxParams) params[count++] = current;

  // Counts and positions take a missing or zero parameter as 1, whereas the modes of J and K take
  // a missing one as 0.
  auto count_of = [&](int i) { return i < count && params[i] > 0 ? params[i] : 1; };
  auto mode_of = [&](int i) { return i < count && params[i] >= 0 ? params[i] : 0; };

  if (is_private) {
    if (final_byte != 'h' && final_byte != 'l') return;
    // In both private modes 'h' hides and 'l' shows, so this is the new visible state.
    bool low = final_byte == 'l';
    for (int i = 0; i < count; ++i) {
      if (params[i] == 1) show_function_keys(low);
      if (params[i] == 5) cursor_shown_ = low;
    }
    return;
  }

  // Cell indexes in reading order, as clear_cells() takes them: row 2, column 5 is cell 165.
  int here = kTextColumns * row_ + column_;
  int line = kTextColumns * row_;
  switch (final_byte) {
    case 'H':
    case 'f':
      row_ = count_of(0) - 1;
      column_ = count_of(1) - 1;
      break;
    case 'A':
      row_ -= count_of(0);
      break;
    case 'B':
      row_ += count_of(0);
      break;
    case 'C':
      column_ += count_of(0);
      break;
    case 'D':
      column_ -= count_of(0);
      break;
    case 'J':
      switch (mode_of(0)) {
        case 0:
          // The clears stop at last_row(), so a visible function-key line is not erased.
          clear_cells(here, kTextColumns * (last_row() + 1) - 1);
          break;
        case 1:
          clear_cells(0, here);
          break;
        case 2:
          clear_cells(0, kTextColumns * (last_row() + 1) - 1);
          row_ = column_ = 0;
          break;
        default:
          break;
      }
      break;
    case 'K':
      switch (mode_of(0)) {
        case 0:
          clear_cells(here, line + kTextColumns - 1);
          break;
        case 1:
          clear_cells(line, here);
          break;
        case 2:
          clear_cells(line, line + kTextColumns - 1);
          break;
        default:
          break;
      }
      break;
    case 'm':
      sgr(params, count);
      break;
    case 's':
      saved_column_ = column_;
      saved_row_ = row_;
      break;
    case 'u':
      column_ = saved_column_;
      row_ = saved_row_;
      break;
    default:
      break;
  }
  // The moves above may leave the console area, and a position saved on row 24 is outside it once
  // the key line is back. With that line shown, ESC [ 99;99 H ends at row 23, column 79.
  clamp_cursor();
}

// Applies the codes from left to right, each to the result of the one before, so 0;31 is a reset
// followed by red.
void DosConsole::sgr(const int* params, int count) {
  for (int i = 0; i < count; ++i) {
    int p = params[i] < 0 ? 0 : params[i];
    if (p == 0) {
      attr_ = kConsoleDefaultAttr;
    } else if (p == 4) {
      attr_ |= kAttrUnderline;
    } else if (p == 5) {
      attr_ |= kAttrBlink;
    } else if (p == 7) {
      attr_ |= kAttrReverse;
    } else if (p == 8) {
      attr_ &= static_cast<uint8_t>(~kAttrShown);
    } else if (p >= 30 && p <= 37) {
      attr_ = static_cast<uint8_t>((attr_ & kAttrEffects) | colour_bits(p - 30));
    } else if (p >= 40 && p <= 47) {
      // A cell has a single colour, so a background is that colour shown in reverse: 37;41 ends as
      // reversed red, and the white is lost.
      attr_ = static_cast<uint8_t>((attr_ & kAttrEffects) | colour_bits(p - 40) | kAttrReverse);
    }
  }
}

void DosConsole::write_single(uint8_t code) {
  set_cell(row_, column_, code, 0, attr_);
  advance(1);
}

void DosConsole::write_double(uint8_t c1, uint8_t c2) {
  if (column_ >= kTextColumns - 1) {
    column_ = 0;
    line_feed();
  }
  uint8_t left = static_cast<uint8_t>(c1 - kJisRowOffset);
  // Both cells carry the same row byte; the second byte tells the right half from the left by the
  // added kRightHalfBit.
  set_cell(row_, column_, left, c2, attr_);
  set_cell(row_, column_ + 1, left, static_cast<uint8_t>(c2 + kRightHalfBit), attr_);
  advance(2);
}

// No remainder is carried over a wrap, because callers go no further than column 80: a tab stops
// there, and a double-width character starts at column 78 at the latest.
void DosConsole::advance(int cells) {
  column_ += cells;
  if (column_ >= kTextColumns) {
    column_ = 0;
    line_feed();
  }
}

void DosConsole::line_feed() {
  if (row_ < last_row()) {
    ++row_;
  } else {
    row_ = last_row();
    scroll_up();
  }
}

void DosConsole::scroll_up() {
  uint8_t* chars = memory_.at(kTextVramSegment, 0);
  uint8_t* attrs = memory_.at(kTextAttrSegment, 0);
  int bottom = last_row();
  // Ascending order matters, since each cell is read from one row further down and must be copied
  // before it is overwritten.
  for (int i = 0; i < kTextColumns * bottom; ++i) {
    int to = 2 * i;
    int from = 2 * (i + kTextColumns);
    chars[to] = chars[from];
    chars[to + 1] = chars[from + 1];
    attrs[to] = attrs[from];
  }
  // The copies go through raw pointers, so the rows have to be reported by hand; clear_cells()
  // reports the bottom one.
  for (int row = 0; row < bottom; ++row) memory_.wrote_text_row(row);
  clear_cells(kTextColumns * bottom, kTextColumns * (bottom + 1) - 1);
}

void DosConsole::clamp_cursor() {
  column_ = std::clamp(column_, 0, kTextColumns - 1);
  row_ = std::clamp(row_, 0, last_row());
}

void DosConsole::set_cell(int row, int column, uint8_t byte0, uint8_t byte1, uint8_t attr) {
  if (row < 0 || row >= kTextRows || column < 0 || column >= kTextColumns) return;
  uint8_t* chars = memory_.at(kTextVramSegment, 0);
  uint8_t* attrs = memory_.at(kTextAttrSegment, 0);
  int offset = 2 * (kTextColumns * row + column);
  chars[offset] = byte0;
  chars[offset + 1] = byte1;
  attrs[offset] = attr;
  memory_.wrote_text_row(row);
}

void DosConsole::clear_cells(int first, int last) {
  first = std::max(first, 0);
  last = std::min(last, kCells - 1);
  for (int i = first; i <= last; ++i) {
    set_cell(i / kTextColumns, i % kTextColumns, kBlank, 0, kConsoleDefaultAttr);
  }
}

void DosConsole::draw_function_keys() {
  clear_cells(kTextColumns * kKeyRow, kTextColumns * (kKeyRow + 1) - 1);
  for (const FunctionKeyField& field : kFunctionKeys) {
    const char* text = field.label;
    for (int i = 0; i < kFunctionKeyFieldWidth; ++i) {
      uint8_t c = kBlank;
      // The pointer stays on the terminator once the label ends, so the rest of the six cells is
      // filled with blanks.
      if (*text != '\0') c = static_cast<uint8_t>(*text++);
      set_cell(kKeyRow, field.column + i, c, 0, kFunctionKeyAttr);
    }
  }
}

void DosConsole::show_function_keys(bool shown) {
  if (shown) {
    // Must come before the clamp, which depends on it through last_row(): a cursor on row 24 moves
    // up to row 23. Hiding the line enlarges the area and needs no clamp.
    keys_shown_ = true;
    draw_function_keys();
    clamp_cursor();
  } else if (keys_shown_) {
    keys_shown_ = false;
    clear_cells(kTextColumns * kKeyRow, kTextColumns * (kKeyRow + 1) - 1);
  }
}

}  // namespace pc98
