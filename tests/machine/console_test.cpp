// The DOS console emulator: escape sequences, Shift-JIS, controls, the
// function-key line, scrolling, and robustness against arbitrary bytes.
#include "machine/dos/console.hpp"

#include <gtest/gtest.h>

#include <bitset>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace pc98 {
namespace {

// Feeds bytes to the console emulator and reads the text screen back from memory, so a test checks
// what would be shown as well as the cursor and the attribute. The fixture owns one Memory and a
// DosConsole writing to it; cell() reads the character and attribute planes at the same offset.
// The console keeps its state between bytes, so table tests reset it for a new case. Much depends
// on the function-key line: while it is shown the console owns rows 0 to 23, and once hidden row
// 24 as well.
constexpr uint32_t kCharBase = 0xA0000;  // linear address of A000:0000
constexpr uint32_t kAttrBase = 0xA2000;  // linear address of A200:0000
constexpr int kCells = kTextColumns * kTextRows;

// One screen position: both bytes from the character plane and the even byte from the attribute
// plane. The odd attribute byte is left out, and tests that care about it read memory directly.
// Single-width characters have b1 = 0.
struct Cell {
  uint8_t b0;
  uint8_t b1;
  uint8_t attr;
  bool operator==(const Cell&) const = default;
};

// Lets a failed comparison print a cell in hex, as {20h 00h / E1h}, instead of raw bytes.
std::ostream& operator<<(std::ostream& os, const Cell& c) {
  char text[32];
  std::snprintf(text, sizeof text, "{%02Xh %02Xh / %02Xh}", c.b0, c.b1, c.attr);
  return os << text;
}

// A space in white: E1h is colour 7 in the top three bits plus bit 0, which makes the cell
// visible. Clears and scrolls leave this cell whatever the current attribute is.
constexpr Cell kBlankCell{0x20, 0x00, 0xE1};

// The expected function-key row: spaces in E1h, six-cell fields in E5h.
std::vector<Cell> key_row() {
  std::vector<Cell> row(kTextColumns, kBlankCell);
  const struct {
    int column;
    const char* label;
  } fields[] = {{4, "C1"},    {11, "CU"},  {18, "CA"},  {25, "S1"},  {32, "SU"},
                {42, "VOID"}, {49, "NWL"}, {56, "INS"}, {63, "REP"}, {70, "^Z"}};
  // Within a group the fields start 7 columns apart, six cells and a gap. Padding inside a field
  // and the gap after it are both spaces and differ only in attribute, E5h against E1h.
  for (const auto& f : fields) {
    std::string label = f.label;
    for (size_t i = 0; i < 6; ++i) {
      uint8_t c = i < label.size() ? static_cast<uint8_t>(label[i]) : 0x20;
      row[static_cast<size_t>(f.column) + i] = Cell{c, 0x00, 0xE5};
    }
  }
  return row;
}

class ConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    con.on_bell = [this] { ++bells; };
    con.reset();
  }

  void feed(const std::string& bytes) {
    // The cast keeps bytes above 7Fh from turning negative. A sequence or a double-width pair may
    // be split over two calls, since the parser's state lives in the console.
    for (char c : bytes) con.put(static_cast<uint8_t>(c));
  }

  Cell cell(int row, int column) const {
    // A cell takes two bytes in either plane: row 4, column 10 is at 2 * (80 * 4 + 10) = 660.
    int off = 2 * (kTextColumns * row + column);
    const uint8_t* chars = mem->at(kTextVramSegment, 0);
    const uint8_t* attrs = mem->at(kTextAttrSegment, 0);
    return Cell{chars[off], chars[off + 1], attrs[off]};
  }
  // Writes straight to memory, past the console, so cursor and attribute stay as they were. The
  // odd attribute byte is not touched.
  void set(int row, int column, Cell c) {
    int off = 2 * (kTextColumns * row + column);
    uint8_t* chars = mem->at(kTextVramSegment, 0);
    uint8_t* attrs = mem->at(kTextAttrSegment, 0);
    chars[off] = c.b0;
    chars[off + 1] = c.b1;
    attrs[off] = c.attr;
  }
  // Every cell of rows [first, last] gets a marker that no clear produces.
  void fill_rows(int first, int last) {
    for (int r = first; r <= last; ++r)
      for (int c = 0; c < kTextColumns; ++c) set(r, c, Cell{'X', 0x00, 0x41});
  }
  std::vector<Cell> row_cells(int row) const {
    std::vector<Cell> out;
    for (int c = 0; c < kTextColumns; ++c) out.push_back(cell(row, c));
    return out;
  }
  void expect_cursor(int column, int row) const {
    EXPECT_EQ(con.cursor().column, column);
    EXPECT_EQ(con.cursor().row, row);
  }

  std::unique_ptr<Memory> mem = std::make_unique<Memory>();
  DosConsole con{*mem};
  int bells = 0;
};

// Takes ints because values above 7Fh in a braced list of char would be narrowing errors where
// char is signed.
std::string sjis(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s.push_back(static_cast<char>(b));
  return s;
}

// Turns the bits into row numbers, so a failure names the rows instead of showing a string of
// bits.
std::vector<int> marked(const std::bitset<kTextRows>& rows) {
  std::vector<int> at;
  for (size_t r = 0; r < rows.size(); ++r) {
    if (rows[r]) at.push_back(static_cast<int>(r));
  }
  return at;
}

// --- reset -----------------------------------------------------------------

TEST_F(ConsoleTest, ResetClearsScreenAndShowsFunctionKeys) {
  fill_rows(0, 24);
  // Changes everything reset has to undo: attribute, cursor position, cursor visibility and the
  // key line.
  feed("\e[7m\e[10;10H\e[>5h\e[>1h");
  con.reset();
  for (int r = 0; r < 24; ++r)
    for (int c = 0; c < kTextColumns; ++c) ASSERT_EQ(cell(r, c), kBlankCell) << r << "," << c;
  EXPECT_EQ(row_cells(24), key_row());
  expect_cursor(0, 0);
  EXPECT_TRUE(con.cursor().shown);
  EXPECT_TRUE(con.function_keys_shown());
  EXPECT_EQ(con.attribute(), 0xE1);
}

// --- cursor position -------------------------------------------------------

// What the console writes names its rows for the host's next frame: the
// row printed on, every row a scroll moved.
TEST_F(ConsoleTest, WritesNameTheRowsTheyTouched) {
  // Drops whatever the reset in SetUp marked, so only the write that follows counts.
  mem->forget_screen_writes();
  feed("\e[5;1HAB");
  EXPECT_EQ(marked(mem->screen_writes().text_rows), (std::vector<int>{4}));
  mem->forget_screen_writes();
  // A line feed on row 23, the last one above the key line, scrolls. Rows 0 to 23 are marked, and
  // row 24 is not because it does not move.
  feed("\e[24;1H\n");
  std::vector<int> scrolled;
  for (int r = 0; r < kTextRows - 1; ++r) scrolled.push_back(r);
  EXPECT_EQ(marked(mem->screen_writes().text_rows), scrolled);
  EXPECT_TRUE(mem->screen_writes().graphics_lines.none());
}

TEST_F(ConsoleTest, CursorPositionSequences) {
  // Parameters count from 1 with the row first, and an empty or zero one means 1: ESC [ ; 5 H
  // gives column 4, row 0. Relative moves read 0 as 1 too, so from row 9 ESC [ 0 A goes to row 8.
  // Results are clamped to the area, whose last row is 23 or 24 depending on the key line.
  const struct {
    const char* seq;
    bool keys_hidden;
    int column, row;
  } cases[] = {
      {"\e[05;11H", false, 10, 4},  // con_locate(10, 4)
      {"\e[01;01H", false, 0, 0},
      {"\e[25;80H", true, 79, 24},   // con_locate(79, 24) with the key line hidden
      {"\e[25;80H", false, 79, 23},  // clamped to the console area
      {"\e[13;15H", false, 14, 12},
      {"\e[H", false, 0, 0},
      {"\e[3H", false, 0, 2},
      {"\e[;5H", false, 4, 0},
      {"\e[0;0H", false, 0, 0},
      {"\e[7;9f", false, 8, 6},
      {"\e[99;99H", true, 79, 24},
      {"\e[99999999999999999999;3H", false, 2, 23},  // saturates, then clamps
      {"\e[10;10H\e[3A", false, 9, 6},
      {"\e[10;10H\e[A", false, 9, 8},
      {"\e[10;10H\e[0A", false, 9, 8},
      {"\e[10;10H\e[20A", false, 9, 0},
      {"\e[10;10H\e[2B", false, 9, 11},
      {"\e[10;10H\e[50B", false, 9, 23},
      {"\e[10;10H\e[50B", true, 9, 24},
      {"\e[10;10H\e[5C", false, 14, 9},
      {"\e[10;10H\e[99C", false, 79, 9},
      {"\e[10;10H\e[4D", false, 5, 9},
      {"\e[10;10H\e[99D", false, 0, 9},
      {"\e[10;10H\e[s\e[1;1H\e[u", false, 9, 9},
      {"\e[25;1H\e[s\e[>1l\e[u", true, 0, 23},  // restore clamps to the area
      {"\e=%&", false, 6, 5},                   // ESC = row+20h column+20h
      {"\e=\x7f\x7f", false, 79, 23},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seq + 1);
    con.reset();
    // Comes after the reset, which would show the key line again.
    if (c.keys_hidden) feed("\e[>1h");
    feed(c.seq);
    expect_cursor(c.column, c.row);
  }
}

// --- attributes ------------------------------------------------------------

TEST_F(ConsoleTest, SgrSequences) {
  // The top three bits hold the colour: blue 20h, red 40h, green 80h. Bit 0 is visible, bit 1
  // blink, bit 2 reverse and bit 3 underline. A background colour is stored as that colour with
  // reverse set, so 5;41 gives 40h + 04h + 02h + 01h = 47h.
  const struct {
    const char* seq;
    uint8_t attr;
  } cases[] = {
      {"\e[m\e[0;37m", 0xE1},  // con_color(0, 7)
      {"\e[m\e[5;36m", 0xA3},  // con_color(2, 5): blinking cyan
      {"\e[m\e[5;41m", 0x47},  // con_color(3, 2)
      {"\e[m\e[0;40m", 0x05},  // con_color(1, 0)
      {"\e[m\e[0;30m", 0x01},  // black, shown
      {"\e[m", 0xE1},
      {"\e[7;5;4;8m\e[m", 0xE1},  // "\e[m" alone is 0
      {"\e[7;5;4;8m\e[0m", 0xE1},
      {"\e[5m", 0xE3},
      {"\e[7m", 0xE5},
      {"\e[8m", 0xE0},
      {"\e[4m", 0xE9},
      {"\e[31m", 0x41},
      {"\e[32m", 0x81},
      {"\e[33m", 0xC1},
      {"\e[34m", 0x21},
      {"\e[35m", 0x61},
      {"\e[36m", 0xA1},
      {"\e[44m", 0x25},
      {"\e[7m\e[32m", 0x85},          // a colour keeps reverse
      {"\e[5;7m\e[0;36m", 0xA1},      // parameters apply in order
      {"\e[;7m", 0xE5},               // empty parameter = 0
      {"\e[1;2;38;39;48;99m", 0xE1},  // unknown parameters ignored
      {"\e[31;99m", 0x41},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seq + 1);
    con.reset();
    feed(c.seq);
    EXPECT_EQ(con.attribute(), c.attr);
    // Prints a character to show that the attribute reaches the screen and not just the accessor.
    feed("Q");
    EXPECT_EQ(cell(0, 0), (Cell{'Q', 0x00, c.attr}));
  }
}

// con_color against the tvram_put attribute formula, for every
// mode and colour, starting from an attribute that "\e[m" has to undo.
TEST_F(ConsoleTest, ConColorMatchesTvramAttribute) {
  // Maps a colour number, whose bits are blue, red and green from the lowest, to the escape digit:
  // colour 1 is blue, digit 4, and colour 2 is red, digit 1.
  const char digits[] = "04152637";
  const uint8_t effect_bits[] = {0x00, 0x04, 0x02, 0x06};
  for (int mode = 0; mode < 4; ++mode) {
    for (int colour = 0; colour < 8; ++colour) {
      // There is no reset in this loop; this line dirties the attribute instead, so a leftover
      // effect would show in the sum. Mode 3 with colour 2 must give 40h + 06h + 1 = 47h.
      feed("\e[7;5;4;8;33m");
      std::string seq = "\e[m";
      seq += "\e[";
      seq += (mode >= 2) ? '5' : '0';
      seq += ';';
      seq += (mode == 1 || mode == 3) ? '4' : '3';
      seq += digits[colour];
      seq += 'm';
      feed(seq);
      EXPECT_EQ(con.attribute(), colour * 0x20 + effect_bits[mode] + 1)
          << "mode " << mode << " colour " << colour;
    }
  }
}

// --- Shift-JIS -------------------------------------------------------------

TEST_F(ConsoleTest, ShiftJisBecomesDoubleWidthJis) {
  // The last row walks the seams of the conversion. Leads jump from 9Fh to E0h, trails skip 7Fh
  // (817Eh is 215Fh, 8180h is 2160h), and trail 9Fh moves to the next JIS row (819Eh is 217Eh,
  // 819Fh is 2221h).
  const struct {
    const char* name;
    std::string bytes;
    std::vector<uint16_t> jis;
  } cases[] = {
      {"title",
       sjis({0x83, 0x7C, 0x83, 0x8B, 0x83, 0x5E, 0x83, 0x93, 0x83, 0x4B, 0x81, 0x49}),
       {0x255D, 0x256B, 0x253F, 0x2573, 0x252C, 0x212A}},
      {"game over",
       sjis({0x82, 0x66, 0x82, 0x60, 0x82, 0x6C, 0x82, 0x64, 0x81, 0x40, 0x82, 0x6E, 0x82, 0x75,
             0x82, 0x64, 0x82, 0x71}),
       {0x2347, 0x2341, 0x234D, 0x2345, 0x2121, 0x234F, 0x2356, 0x2345, 0x2352}},
      {"wave dash", sjis({0x81, 0x60}), {0x2141}},
      {"farewell",
       sjis({0x82, 0xCE, 0x82, 0xA2, 0x82, 0xCE, 0x82, 0xA2, 0x82, 0xAB, 0x81, 0x60, 0x82, 0xF1,
             0x81, 0x49}),
       {0x2450, 0x2424, 0x2450, 0x2424, 0x242D, 0x2141, 0x2473, 0x212A}},
      {"death", sjis({0x8E, 0x80}), {0x3B60}},
      {"ranges",
       sjis({0x9F, 0xFC, 0xE0, 0x40, 0xEA, 0xA4, 0x81, 0x7E, 0x81, 0x80, 0x81, 0x9E, 0x81, 0x9F,
             0xFC, 0xFC}),
       {0x5E7E, 0x5F21, 0x7426, 0x215F, 0x2160, 0x217E, 0x2221, 0x987E}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    con.reset();
    feed("\e[3;1H\e[5;36m");
    feed(c.bytes);
    // Both halves carry the JIS first byte less 20h, and the right half adds 80h to the second
    // byte. 255Dh becomes 05h 5Dh on the left and 05h DDh on the right.
    for (size_t i = 0; i < c.jis.size(); ++i) {
      auto c1 = static_cast<uint8_t>(c.jis[i] >> 8);
      auto c2 = static_cast<uint8_t>(c.jis[i] & 0xFF);
      int col = static_cast<int>(2 * i);
      EXPECT_EQ(cell(2, col), (Cell{static_cast<uint8_t>(c1 - 0x20), c2, 0xA3})) << i;
      EXPECT_EQ(cell(2, col + 1),
                (Cell{static_cast<uint8_t>(c1 - 0x20), static_cast<uint8_t>(c2 + 0x80), 0xA3}))
          << i;
    }
    expect_cursor(static_cast<int>(2 * c.jis.size()), 2);
    // The cell after the last pair must still be blank, so a pair takes two cells and no more.
    EXPECT_EQ(cell(2, static_cast<int>(2 * c.jis.size())), kBlankCell);
  }
}

TEST_F(ConsoleTest, WaveDashCells) {
  feed(sjis({0x81, 0x60}));
  // Spelled out as plain bytes, so this check does not depend on the arithmetic used in the table
  // test.
  EXPECT_EQ(cell(0, 0), (Cell{0x01, 0x41, 0xE1}));
  EXPECT_EQ(cell(0, 1), (Cell{0x01, 0xC1, 0xE1}));
}

TEST_F(ConsoleTest, SingleWidthBytes) {
  const struct {
    std::string bytes;
    std::vector<uint8_t> cells;  // single-width cells from column 0
  } cases[] = {
      {"A~ ", {'A', '~', ' '}},
      {sjis({0xB1, 0xDF, 0xA1, 0xA0}), {0xB1, 0xDF, 0xA1, 0xA0}},  // half-width katakana
      {sjis({0x80, 0xFD, 0xFE, 0xFF, 0x7F}), {0x80, 0xFD, 0xFE, 0xFF, 0x7F}},
      // Invalid trail bytes: the lead is dropped, the byte goes on.
      {sjis({0x81, 0x20, 'B'}), {0x20, 'B'}},
      {sjis({0x82, 0x7F, 'C'}), {0x7F, 'C'}},
      {sjis({0xE0, 0xFD, 'D'}), {0xFD, 'D'}},
      {sjis({0x9F, 0x0D, 'E'}), {'E'}},  // CR processed
  };
  // A dropped lead byte must take no cell; the column check catches that, since the cursor has to
  // stand right after the listed cells.
  for (const auto& c : cases) {
    con.reset();
    feed(c.bytes);
    for (size_t i = 0; i < c.cells.size(); ++i)
      EXPECT_EQ(cell(0, static_cast<int>(i)), (Cell{c.cells[i], 0x00, 0xE1})) << i;
    expect_cursor(static_cast<int>(c.cells.size()), 0);
  }
}

TEST_F(ConsoleTest, LeadByteThenEscapeOrControl) {
  // The lead byte waits for its partner, but ESC is no valid trail: the lead is dropped and the
  // sequence still runs.
  feed(sjis({0x82}));
  feed("\e[5;5HZ");
  EXPECT_EQ(cell(4, 4), (Cell{'Z', 0x00, 0xE1}));
  feed(sjis({0x82, 0x07}));
  // The control byte after a lead is carried out, not swallowed. The pair printed next lands in
  // column 5, right after the Z, so the dropped lead left no gap.
  EXPECT_EQ(bells, 1);
  feed(sjis({0x82, 0x82, 0x60}));                   // 8282h is a pair; 60h then a plain byte
  EXPECT_EQ(cell(4, 5), (Cell{0x03, 0x62, 0xE1}));  // JIS 2362h
  EXPECT_EQ(cell(4, 6), (Cell{0x03, 0xE2, 0xE1}));
  EXPECT_EQ(cell(4, 7), (Cell{0x60, 0x00, 0xE1}));
}

TEST_F(ConsoleTest, DoubleWidthAtLastColumnWraps) {
  // A pair is never split. In column 79 only one cell is left, so the pair goes to column 0 of the
  // next row, scrolling first if there is none. Starting in column 78 it fits, and only the cursor
  // moves on.
  const struct {
    const char* locate;
    bool keys_hidden;
    int wrote_row, wrote_col, cur_col, cur_row;
    bool scrolled;
  } cases[] = {
      {"\e[4;80H", false, 4, 0, 2, 4, false},
      {"\e[4;79H", false, 3, 78, 0, 4, false},  // fits; then the cursor wraps
      {"\e[24;80H", false, 23, 0, 2, 23, true},
      {"\e[25;80H", true, 24, 0, 2, 24, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.locate + 1);
    con.reset();
    if (c.keys_hidden) feed("\e[>1h");
    set(0, 0, Cell{'T', 0, 0x21});
    feed(c.locate);
    feed(sjis({0x81, 0x60}));
    EXPECT_EQ(cell(c.wrote_row, c.wrote_col), (Cell{0x01, 0x41, 0xE1}));
    EXPECT_EQ(cell(c.wrote_row, c.wrote_col + 1), (Cell{0x01, 0xC1, 0xE1}));
    if (c.wrote_col == 0) {
      // The single cell left over at the end of the row stays blank.
      EXPECT_EQ(cell(c.wrote_row - 1, 79), kBlankCell);
    }
    expect_cursor(c.cur_col, c.cur_row);
    // The marker in the top left corner tells whether a scroll happened: if so, the blank row 1
    // has taken its place.
    EXPECT_EQ(cell(0, 0).b0, c.scrolled ? 0x20 : 'T');
    if (!c.keys_hidden) {
      EXPECT_EQ(row_cells(24), key_row());
    }
  }
}

// --- clears ----------------------------------------------------------------

TEST_F(ConsoleTest, ClearSequences) {
  // Cell indices are 80 * row + column, so 5;11 is 4 * 80 + 10 = 330. The cursor's own cell is
  // cleared in both directions: mode 0 starts at 330 and mode 1 ends there. Line clears stay
  // within 320 to 399.
  const struct {
    const char* seq;
    bool keys_hidden;
    int first, last;  // cleared cell indices (inclusive); first > last: none
    int cur_col, cur_row;
  } cases[] = {
      {"\e[5;11H\e[2J", false, 0, 1919, 0, 0},   {"\e[5;11H\e[2J", true, 0, 1999, 0, 0},
      {"\e[5;11H\e[1J", false, 0, 330, 10, 4},   {"\e[5;11H\e[0J", false, 330, 1919, 10, 4},
      {"\e[5;11H\e[J", false, 330, 1919, 10, 4}, {"\e[5;11H\e[0J", true, 330, 1999, 10, 4},
      {"\e[11;1H\e[0J", true, 800, 1999, 0, 10},  // title screen: rows 10..24
      {"\e[25;80H\e[1J", true, 0, 1999, 79, 24}, {"\e[5;11H\e[K", false, 330, 399, 10, 4},
      {"\e[5;11H\e[0K", false, 330, 399, 10, 4}, {"\e[5;11H\e[1K", false, 320, 330, 10, 4},
      {"\e[5;11H\e[2K", false, 320, 399, 10, 4}, {"\e[25;1H\e[2K", true, 1920, 1999, 0, 24},
      {"\e[5;11H\e[3J", false, 1, 0, 10, 4},  // unknown modes clear nothing
      {"\e[5;11H\e[3K", false, 1, 0, 10, 4},     {"\e[5;11H\e*", false, 0, 1919, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seq + 1);
    con.reset();
    if (c.keys_hidden) feed("\e[>1h");
    // Row 24 is filled only when the console owns it; otherwise the filler would overwrite the key
    // line that is checked below.
    fill_rows(0, c.keys_hidden ? 24 : 23);
    uint8_t* attrs = mem->at(kTextAttrSegment, 0);
    // The odd attribute bytes get a value of their own, so a clear that wrote whole words would be
    // caught.
    for (int i = 0; i < kCells; ++i) attrs[2 * i + 1] = 0x5A;
    feed("\e[5;41m");  // clears use E1h, not the current attribute
    feed(c.seq);
    int area = c.keys_hidden ? 2000 : 1920;
    for (int i = 0; i < area; ++i) {
      Cell want = (i >= c.first && i <= c.last) ? kBlankCell : Cell{'X', 0x00, 0x41};
      ASSERT_EQ(cell(i / 80, i % 80), want) << "cell " << i;
    }
    for (int i = 0; i < kCells; ++i) ASSERT_EQ(attrs[2 * i + 1], 0x5A) << "odd byte " << i;
    if (!c.keys_hidden) {
      EXPECT_EQ(row_cells(24), key_row());
    }
    // ESC [ 2 J and ESC * send the cursor home; the other clears leave it where it was.
    expect_cursor(c.cur_col, c.cur_row);
  }
}

// --- function-key line -----------------------------------------------------

TEST_F(ConsoleTest, FunctionKeyLineShowAndHide) {
  EXPECT_EQ(row_cells(24), key_row());
  EXPECT_EQ(cell(24, 42), (Cell{'V', 0x00, 0xE5}));
  EXPECT_EQ(cell(24, 47), (Cell{0x20, 0x00, 0xE5}));
  EXPECT_EQ(cell(24, 48), kBlankCell);

  feed("\e[>1h");
  EXPECT_FALSE(con.function_keys_shown());
  // Hiding blanks the whole row, labels and field attributes included.
  EXPECT_EQ(row_cells(24), std::vector<Cell>(kTextColumns, kBlankCell));

  // Hidden: row 24 belongs to the console; a second hide keeps it.
  feed("\e[25;1HHELLO\e[>1h");
  EXPECT_EQ(cell(24, 0), (Cell{'H', 0x00, 0xE1}));

  feed("\e[>1l");
  EXPECT_TRUE(con.function_keys_shown());
  EXPECT_EQ(row_cells(24), key_row());
  // Row 24 is no longer the console's, so the cursor goes up to row 23. It keeps column 5, where
  // HELLO ended.
  expect_cursor(5, 23);  // moved off row 24

  // A second show redraws it.
  set(24, 4, Cell{'?', 0, 0x01});
  feed("\e[>1l");
  EXPECT_EQ(row_cells(24), key_row());
}

TEST_F(ConsoleTest, CursorShowAndHide) {
  // Here h hides and l shows, for the cursor (5) and the key line (1) alike, and one sequence may
  // name both. The last case ends without its final letter, so it changes nothing.
  const struct {
    const char* seq;
    bool shown, keys;
  } cases[] = {
      {"\e[>5h", false, true},         {"\e[>5h\e[>5l", true, true}, {"\e[>1;5h", false, false},
      {"\e[>5;1h\e[>1l", false, true}, {"\e[>3h\e[>5", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seq + 1);
    con.reset();
    feed(c.seq);
    EXPECT_EQ(con.cursor().shown, c.shown);
    EXPECT_EQ(con.function_keys_shown(), c.keys);
  }
}

TEST_F(ConsoleTest, ScrollAreaFollowsFunctionKeyLine) {
  for (bool hidden : {false, true}) {
    SCOPED_TRACE(hidden ? "hidden" : "shown");
    con.reset();
    if (hidden) feed("\e[>1h");
    int last = hidden ? 24 : 23;
    // A different letter in each row, from a up to y on row 24, makes it visible which row moved
    // where.
    for (int r = 0; r <= last; ++r) set(r, 3, Cell{static_cast<uint8_t>('a' + r), 0, 0x41});
    feed("\e[1;4H");
    // From row 0 this many line feeds just reach the last row; the next one is the first to
    // scroll. Column 3 is kept throughout.
    for (int i = 0; i < last; ++i) feed("\n");
    expect_cursor(3, last);
    EXPECT_EQ(cell(0, 3).b0, 'a');  // not yet scrolled
    feed("\n");
    expect_cursor(3, last);
    for (int r = 0; r < last; ++r)
      EXPECT_EQ(cell(r, 3), (Cell{static_cast<uint8_t>('b' + r), 0, 0x41}));
    EXPECT_EQ(row_cells(last), std::vector<Cell>(kTextColumns, kBlankCell));
    if (!hidden) {
      EXPECT_EQ(row_cells(24), key_row());
    }
  }
}

// --- wrap, controls, bell --------------------------------------------------

TEST_F(ConsoleTest, AutoWrapAndScroll) {
  feed(std::string(80, 'A'));
  // The wrap happens as soon as the 80th character is printed, not when the next one arrives.
  expect_cursor(0, 1);
  feed("B");
  EXPECT_EQ(cell(0, 79).b0, 'A');
  EXPECT_EQ(cell(1, 0).b0, 'B');

  set(0, 0, Cell{'T', 0, 0x41});
  set(1, 0, Cell{'U', 0, 0x41});
  feed("\e[24;80HZ");  // the bottom right cell of the area scrolls
  expect_cursor(0, 23);
  EXPECT_EQ(cell(0, 0).b0, 'U');
  // Z was printed in row 23, and the wrap scrolled at once, so it is found one row higher.
  EXPECT_EQ(cell(22, 79), (Cell{'Z', 0, 0xE1}));
  EXPECT_EQ(row_cells(23), std::vector<Cell>(kTextColumns, kBlankCell));
  EXPECT_EQ(row_cells(24), key_row());

  feed("\e[>1h\e[25;80HY");
  expect_cursor(0, 24);
  EXPECT_EQ(cell(23, 79).b0, 'Y');
}

TEST_F(ConsoleTest, Controls) {
  // Tab goes to the next multiple of 8: column 7 to 8, and 8 to 16. From column 75 that is 80, so
  // it wraps to the next row, and on the last row it stays there at column 0. Backspace stops at
  // column 0, and a line feed keeps the column.
  const struct {
    const char* seq;
    int cur_col, cur_row;
  } cases[] = {
      {"\e[3;6H\r", 0, 2},    {"\e[3;6H\n", 5, 3},
      {"\e[3;6H\b", 4, 2},    {"\b", 0, 0},
      {"\t", 8, 0},           {"\e[1;8H\t", 8, 0},
      {"\e[1;9H\t", 16, 0},   {"\e[1;76H\t", 0, 1},
      {"\e[24;80H\t", 0, 23}, {"\e[3;6H\x01\x02\x0b\x0c\x0e\x1a\x1c\x1e\x1f", 5, 2},  // ignored
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seq);
    con.reset();
    feed(c.seq);
    expect_cursor(c.cur_col, c.cur_row);
    // Rules out that an ignored control byte was printed as a character.
    for (int r = 0; r < 24; ++r)
      ASSERT_EQ(row_cells(r), std::vector<Cell>(kTextColumns, kBlankCell));
  }
}

TEST_F(ConsoleTest, BellCallsOnBell) {
  feed("\a\a\a\a\a");
  EXPECT_EQ(bells, 5);
  expect_cursor(0, 0);
  EXPECT_EQ(cell(0, 0), kBlankCell);
  con.on_bell = nullptr;
  feed("\a");  // no callback: nothing happens
  EXPECT_EQ(bells, 5);
}

// --- malformed and unknown sequences ---------------------------------------

TEST_F(ConsoleTest, UnknownAndMalformedSequencesIgnored) {
  // The Z printed afterwards shows where the cursor is and that the parser has finished with the
  // sequence. With 40 digits the sequence is dropped whole and Z lands at the top. With 31 it is
  // carried out, and the huge row number is clamped to 23.
  const struct {
    std::string seq;
    int z_col, z_row;  // where the following 'Z' lands
  } cases[] = {
      {"\e[?25h", 0, 0},
      {"\e[5;5X", 0, 0},
      {"\e[>3h", 0, 0},
      {"\e[>;h", 0, 0},
      {"\e[1 H", 0, 0},  // intermediate byte
      {"\e[=5H", 0, 0},
      {"\e[5>H", 0, 0},
      {"\e]", 0, 0},
      {"\e(J", 0, 0},
      {"\e)3", 0, 0},
      {"\e[6n", 0, 0},
      {"\e[" + std::string(40, '1') + "H", 0, 0},   // too long: dropped whole
      {"\e[" + std::string(31, '1') + "H", 0, 23},  // fits the buffer
      {"\e[" + std::string(500, ';') + "m", 0, 0},
      {"\e[3;4\e[2;3H", 2, 1},  // ESC inside starts again
      {"\e\e[2;3H", 2, 1},
      {"\e[3;4\r", 0, 0},
      {"\e\r", 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.seq));
    con.reset();
    feed(c.seq);
    feed("Z");
    int z = 80 * c.z_row + c.z_col;
    // Compares the whole console area, so a byte of the sequence that leaked onto the screen is
    // found wherever it landed.
    for (int i = 0; i < 1920; ++i) {
      Cell want = i == z ? Cell{'Z', 0, 0xE1} : kBlankCell;
      ASSERT_EQ(cell(i / 80, i % 80), want) << "cell " << i;
    }
    EXPECT_EQ(con.attribute(), 0xE1);
    EXPECT_TRUE(con.cursor().shown);
  }
}

// --- the farewell, as the game sends it -----------------------------------

TEST_F(ConsoleTest, FarewellSequence) {
  // Hiding the key line first gives row 24 to the console, so the clear below covers all 25 rows.
  feed("\e[>1h\e[>5h");
  fill_rows(0, 24);
  feed("\e[2J\e[m\e[0;37m");
  feed(sjis({0x82, 0xCE, 0x82, 0xA2, 0x82, 0xCE, 0x82, 0xA2, 0x82, 0xAB, 0x81, 0x60, 0x82, 0xF1,
             0x81, 0x49}));
  // The literal is split before "a-" because a hex escape takes in all hex digits that follow: the
  // a would otherwise become part of \x63.
  feed(
      "\r\npresented by.\e[m\e[5;36mteam \x82\x6fo\x82\x6bu\x82\x63"
      "a-\e[m\e[0;37m\e[>1l\e[>5l");
  // Five double-width characters come before the wave dash, so it starts in column 10.
  EXPECT_EQ(cell(0, 10), (Cell{0x01, 0x41, 0xE1}));
  EXPECT_EQ(cell(1, 0), (Cell{'p', 0, 0xE1}));
  EXPECT_EQ(cell(1, 12), (Cell{'.', 0, 0xE1}));
  // "presented by." fills columns 0 to 12, so the cyan blinking text starts in column 13, and its
  // first double-width letter follows "team " in column 18.
  EXPECT_EQ(cell(1, 13), (Cell{'t', 0, 0xA3}));
  EXPECT_EQ(cell(1, 18), (Cell{0x03, 0x50, 0xA3}));  // Ｐ 2350h
  EXPECT_EQ(cell(1, 19), (Cell{0x03, 0xD0, 0xA3}));
  EXPECT_EQ(cell(1, 20), (Cell{'o', 0, 0xA3}));
  EXPECT_EQ(con.attribute(), 0xE1);
  EXPECT_TRUE(con.cursor().shown);
  EXPECT_EQ(row_cells(24), key_row());
  EXPECT_EQ(row_cells(2), std::vector<Cell>(kTextColumns, kBlankCell));
}

// --- robustness ------------------------------------------------------------

TEST_F(ConsoleTest, RandomBytesStayInsideTextVram) {
  // A pattern everywhere, then a console over it.
  std::vector<uint8_t> pattern(Memory::kSize);
  uint8_t* base = mem->at(0, 0);
  for (uint32_t i = 0; i < Memory::kSize; ++i) {
    // The shifted index changes the pattern from one 512-byte block to the next, so a block copied
    // to the wrong place does not pass for the original.
    pattern[i] = static_cast<uint8_t>((i * 7 + 3) ^ (i >> 9));
    base[i] = pattern[i];
  }
  // A second console on the same memory. The pattern has overwritten what the fixture's console
  // drew, and the reset below draws the screen anew.
  DosConsole fuzz(*mem);
  int bell_count = 0;
  fuzz.on_bell = [&] { ++bell_count; };
  fuzz.reset();

  // Single random bytes seldom form a complete sequence, so whole ones and fragments are mixed in,
  // along with jumps to the right edge, where wraps and scrolls happen.
  const std::vector<std::string> tokens = {
      "\e[",       "\e[>",     "\e",       ";",        "0",
      "1",         "2",        "5",        "7",        "24",
      "25",        "80",       "99999",    "H",        "f",
      "J",         "K",        "m",        "h",        "l",
      "A",         "B",        "C",        "D",        "s",
      "u",         "?",        "\e=",      "\e*",      "\e(",
      "\r",        "\n",       "\n\n\n\n", "\t",       "\b",
      "\a",        "\x81",     "\x9f\xfc", "\xe0\x40", "\xfc",
      "\x82\x60",  "\e[>1h",   "\e[>1l",   "\e[>5h",   "\e[2J",
      "\e[0J",     "\e[1J",    "\e[K",     "\e[1K",    std::string(30, 'W'),
      "\e[25;80H", "\e[24;79H"};

  // The fixed seed repeats the same byte stream on each run, so a failure at a given byte can be
  // reproduced.
  std::mt19937 rng(20240401);
  const std::vector<Cell> keys = key_row();
  auto keys_intact = [&] {
    const uint8_t* chars = mem->at(kTextVramSegment, 0);
    const uint8_t* attrs = mem->at(kTextAttrSegment, 0);
    for (int c = 0; c < kTextColumns; ++c) {
      int off = 2 * (80 * 24 + c);
      if (Cell{chars[off], chars[off + 1], attrs[off]} != keys[static_cast<size_t>(c)])
        return false;
    }
    return true;
  };

  long fed = 0;
  while (fed < 400000) {
    std::string chunk;
    auto pick = static_cast<uint32_t>(rng());
    if (pick % 2 == 0) {
      chunk.push_back(static_cast<char>(rng() & 0xFF));
    } else {
      // The lowest bit has already been used to choose tokens, so it is 1 here. With an even
      // number of tokens, an unshifted index would reach only half of them.
      chunk = tokens[(pick >> 1) % tokens.size()];
    }
    for (char ch : chunk) {
      fuzz.put(static_cast<uint8_t>(ch));
      ++fed;
      // Checked after each byte, not each chunk, so the limits must hold in the middle of a
      // sequence too.
      Cursor cur = fuzz.cursor();
      ASSERT_GE(cur.column, 0);
      ASSERT_LT(cur.column, kTextColumns);
      ASSERT_GE(cur.row, 0);
      ASSERT_LE(cur.row, fuzz.function_keys_shown() ? 23 : 24);
      if (fuzz.function_keys_shown()) {
        ASSERT_TRUE(keys_intact()) << "after byte " << fed;
      }
    }
  }
  EXPECT_GT(bell_count, 0);

  // Nothing outside the 4000 + 4000 bytes, nor the odd attribute bytes.
  for (uint32_t i = 0; i < Memory::kSize; ++i) {
    // Both bytes of a character cell may change, but only the even byte of an attribute cell.
    // Everything else, the odd attribute bytes included, must still hold the pattern.
    bool chars = i >= kCharBase && i < kCharBase + kTextBytes;
    bool attrs = i >= kAttrBase && i < kAttrBase + kTextBytes && (i - kAttrBase) % 2 == 0;
    if (chars || attrs) continue;
    ASSERT_EQ(base[i], pattern[i]) << std::hex << "linear " << i;
  }

  // And it still works afterwards.
  fuzz.reset();
  // The stream may have stopped inside a sequence or after a lead byte, and the text must still
  // come out right after the reset. The fixture's cell() can read it because both consoles share
  // the memory.
  for (char ch : std::string("\e[05;11H\e[m\e[5;36mA")) fuzz.put(static_cast<uint8_t>(ch));
  EXPECT_EQ(cell(4, 10), (Cell{'A', 0, 0xA3}));
}

}  // namespace
}  // namespace pc98
