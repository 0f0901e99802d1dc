// The terminal host's picture: text and graphics cells, block elements,
// double-width characters, and the bytes that bring a terminal up to date.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "fixtures/long_flight.hpp"
#include "fixtures/terminal_vt.hpp"
#include "game/game.hpp"
#include "host/common/text_decode.hpp"
#include "host/run/player.hpp"
#include "host/run/scenario.hpp"
#include "host/terminal/notes.hpp"
#include "host/terminal/render.hpp"

namespace host::term {
namespace {

using testing::Vt;

constexpr uint8_t kWhite = 7;
constexpr uint8_t kRed = 2;
constexpr uint8_t kGreen = 4;
constexpr uint8_t kNormalWhite = 0xE1;  // white, shown

// Text and graphics VRAM of a machine, to build screens by hand.
struct Vram {
  std::vector<uint8_t> chars = std::vector<uint8_t>(pc98::kTextBytes, 0);
  std::vector<uint8_t> attrs = std::vector<uint8_t>(pc98::kTextBytes, 0);
  std::array<std::vector<uint8_t>, kColourPlanes> planes;
  Screen screen;

  Vram() {
    for (auto& p : planes) p.assign(pc98::kPlaneBytes, 0);
    for (int i = 0; i < kCells; ++i) {
      chars[static_cast<size_t>(2 * i)] = ' ';
      attrs[static_cast<size_t>(2 * i)] = kNormalWhite;
    }
    screen.chars = chars.data();
    screen.attrs = attrs.data();
    for (size_t p = 0; p < planes.size(); ++p) screen.planes[p] = planes[p].data();
    for (uint8_t n = 0; n < kColours; ++n) screen.palette[n] = n;
    screen.cursor.shown = false;
  }

  size_t at(int row, int column) const {
    return static_cast<size_t>(2 * (row * kColumns + column));
  }
  void put(int row, int column, uint8_t code, uint8_t attr = kNormalWhite) {
    chars[at(row, column)] = code;
    chars[at(row, column) + 1] = 0;
    attrs[at(row, column)] = attr;
  }
  // A JIS X 0208 character over two cells, as the game's tvram_put writes it.
  void put_jis(int row, int column, uint16_t jis, uint8_t attr = kNormalWhite) {
    const auto b0 = static_cast<uint8_t>((jis >> 8) - pc98::kJisRowOffset);
    const auto b1 = static_cast<uint8_t>(jis & 0xFF);
    chars[at(row, column)] = b0;
    chars[at(row, column) + 1] = b1;
    chars[at(row, column) + 2] = b0;
    chars[at(row, column) + 3] = static_cast<uint8_t>(b1 | pc98::kRightHalfBit);
    attrs[at(row, column)] = attr;
    attrs[at(row, column) + 2] = attr;
  }
  // Sets dot line `line` (0..15) of a cell to `dots` in palette number `n`.
  void dots(int row, int column, int line, uint8_t bits, uint8_t n) {
    const size_t offset = static_cast<size_t>((row * kCellDotsHigh + line) * 80 + column);
    for (size_t p = 0; p < planes.size(); ++p) {
      planes[p][offset] = ((n >> p) & 1) != 0 ? bits : 0;
    }
  }
  void fill(int row, int column, uint8_t n) {
    for (int y = 0; y < kCellDotsHigh; ++y) dots(row, column, y, 0xFF, n);
  }
  // Dot lines [first, end) moved left by whole bytes, as the graphics ROM
  // scrolls them, told to the screen; `fresh` gives the bytes coming in at
  // the right.
  template <typename Fresh>
  void scroll_left(int first, int end, int bytes, Fresh fresh) {
    constexpr int kLine = pc98::kGraphicsWidth / 8;
    for (auto& plane : planes) {
      for (int y = first; y < end; ++y) {
        uint8_t* line = &plane[static_cast<size_t>(y * kLine)];
        std::copy(line + bytes, line + kLine, line);
        for (int b = kLine - bytes; b < kLine; ++b) line[b] = fresh();
      }
    }
    screen.scrolls.scroll[0] = pc98::GraphicsScroll{first, end, bytes};
    screen.scrolls.count = 1;
  }
};

std::string utf8(char32_t cp) {
  std::string s;
  if (cp < 0x80) {
    s += static_cast<char>(cp);
  } else if (cp < 0x800) {
    s += static_cast<char>(0xC0 | (cp >> 6));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    s += static_cast<char>(0xE0 | (cp >> 12));
    s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return s;
}

Cells compose_of(const Vram& v, bool ambiguous_wide = false) {
  Cells cells;
  compose(v.screen, ambiguous_wide, cells);
  return cells;
}

// What `v` holds drawn and taken in by the terminal; `out` left empty for
// the next drawing.
void show(Renderer& renderer, const Vram& v, Vt& vt, std::string& out) {
  out.clear();
  renderer.render(v.screen, out);
  vt.feed(out);
  out.clear();
}

const Cell& cell_at(const Cells& cells, int row, int column) {
  return cells[static_cast<size_t>(row * kColumns + column)];
}

CellDots mask_dots(std::array<uint8_t, kCellDotsHigh> mask, uint8_t fg = kWhite, uint8_t bg = 0) {
  CellDots d;
  d.fg = fg;
  d.bg = bg;
  d.mask = mask;
  return d;
}

std::array<uint8_t, kCellDotsHigh> rows_set(int top, int bottom, uint8_t bits = 0xFF) {
  std::array<uint8_t, kCellDotsHigh> m{};
  for (int y = top; y < bottom; ++y) m[static_cast<size_t>(y)] = bits;
  return m;
}

TEST(TerminalBlocks, PartlySetCellsGetTheBlockElementOfTheirShape) {
  struct Case {
    const char* name;
    std::array<uint8_t, kCellDotsHigh> mask;
    char32_t glyph;
    bool inverse;  // the block is drawn in the background's colour
  };
  const Case cases[] = {
      {"top dot line (a floor edge)", rows_set(0, 1), 0x2594, false},
      {"bottom dot line (a roof edge)", rows_set(15, 16), 0x2581, false},
      {"upper half", rows_set(0, 8), 0x2580, false},
      {"lower half", rows_set(8, 16), 0x2584, false},
      {"lower three quarters", rows_set(4, 16), 0x2586, false},
      {"left half", rows_set(0, 16, 0xF0), 0x258C, false},
      {"right half", rows_set(0, 16, 0x0F), 0x2590, false},
      {"left quarter", rows_set(0, 16, 0xC0), 0x258E, false},
      {"all but the bottom line", rows_set(0, 15), 0x2581, true},
      {"all but the left column", rows_set(0, 16, 0x7F), 0x258F, true},
      {"upper left quadrant", rows_set(0, 8, 0xF0), 0x2598, false},
  };
  for (const Case& c : cases) {
    Cell cell = graphics_cell(mask_dots(c.mask), false);
    EXPECT_EQ(cell.text(), utf8(c.glyph)) << c.name;
    EXPECT_EQ(cell.fg, c.inverse ? 0 : kWhite) << c.name;
    EXPECT_EQ(cell.bg, c.inverse ? kWhite : 0) << c.name;
  }
}

TEST(TerminalBlocks, ASingleDotStillShowsAndAFullCellIsABackground) {
  auto one_dot = rows_set(0, 0);
  one_dot[7] = 0x10;
  Cell dot = graphics_cell(mask_dots(one_dot), false);
  EXPECT_NE(dot.text(), " ");
  Cell full = graphics_cell(mask_dots(rows_set(0, 0), kWhite, kGreen), false);
  EXPECT_EQ(full.text(), " ");
  EXPECT_EQ(full.bg, kGreen);
}

TEST(TerminalBlocks, WhereAmbiguousIsWideOnlyOneColumnBlocksAreUsed) {
  for (int line = 0; line < kCellDotsHigh; ++line) {
    Cell cell = graphics_cell(mask_dots(rows_set(line, line + 1)), true);
    EXPECT_EQ(glyph_width(first_code_point(cell.text())), GlyphWidth::One) << "line " << line;
    EXPECT_NE(cell.text(), " ");
  }
}

TEST(TerminalBlocks, CellDotsTakeTheCommonestColourAsBackgroundThroughThePalette) {
  Vram v;
  for (int y = 0; y < 12; ++y) v.dots(3, 5, y, 0xFF, 2);  // palette number 2
  for (int y = 12; y < 16; ++y) v.dots(3, 5, y, 0xFF, 1);
  v.screen.palette[2] = kGreen;
  v.screen.palette[1] = kRed;
  CellDots d = cell_dots(v.screen, 3, 5);
  EXPECT_EQ(d.bg, kGreen);
  EXPECT_EQ(d.fg, kRed);
  EXPECT_EQ(d.mask, rows_set(12, 16));
  v.screen.graphics_shown = false;
  EXPECT_TRUE(cell_dots(v.screen, 3, 5).uniform());
  EXPECT_EQ(cell_dots(v.screen, 3, 5).bg, 0);
}

TEST(TerminalCompose, TextCellsTakeCharacterColourAndTheGraphicsBehind) {
  Vram v;
  v.put(0, 0, 'A');
  v.put(0, 1, 'B', static_cast<uint8_t>(kRed << pc98::kAttrColourShift | pc98::kAttrShown));
  v.fill(0, 1, kGreen);
  v.put(
      0, 2, 'C',
      static_cast<uint8_t>(kRed << pc98::kAttrColourShift | pc98::kAttrShown | pc98::kAttrReverse));
  v.put(0, 3, 'D', static_cast<uint8_t>(kWhite << pc98::kAttrColourShift));  // secret
  v.fill(0, 3, kGreen);
  v.put(
      0, 4, ' ',
      static_cast<uint8_t>(kRed << pc98::kAttrColourShift | pc98::kAttrShown | pc98::kAttrReverse));
  v.put(0, 5, 0xB1);  // half-width katakana A
  v.put(0, 6, 'u', kNormalWhite | pc98::kAttrUnderline);
  Cells cells = compose_of(v);
  EXPECT_EQ(cell_at(cells, 0, 0).text(), "A");
  EXPECT_EQ(cell_at(cells, 0, 0).fg, kWhite);
  EXPECT_EQ(cell_at(cells, 0, 0).bg, 0);
  EXPECT_EQ(cell_at(cells, 0, 1).fg, kRed);
  EXPECT_EQ(cell_at(cells, 0, 1).bg, kGreen);
  EXPECT_EQ(cell_at(cells, 0, 2).fg, 0) << "reverse: the graphics show through the letter";
  EXPECT_EQ(cell_at(cells, 0, 2).bg, kRed);
  EXPECT_EQ(cell_at(cells, 0, 3).text(), " ") << "a secret cell is not drawn";
  EXPECT_EQ(cell_at(cells, 0, 3).bg, kGreen);
  EXPECT_EQ(cell_at(cells, 0, 4).bg, kRed) << "a reversed space is a block of colour";
  EXPECT_EQ(cell_at(cells, 0, 5).text(), "\xEF\xBD\xB1");
  EXPECT_TRUE(cell_at(cells, 0, 6).underline);
}

TEST(TerminalCompose, DoubleWidthCharactersCoverExactlyTheirTwoCells) {
  struct Case {
    uint16_t jis;
    bool ambiguous_wide;
    bool wide;  // one Wide cell; otherwise the character and a space
  };
  const Case cases[] = {
      {0x3B60, false, true},   // 死: wide everywhere
      {0x2228, false, false},  // ※: ambiguous, drawn narrow here
      {0x217C, false, false},  // ●
      {0x2228, true, true},    // ※ where ambiguous is wide
      {0x2155, false, true},   // 》
  };
  for (const Case& c : cases) {
    Vram v;
    v.put(12, 27, 'x');
    v.put_jis(12, 28, c.jis);
    v.put(12, 30, 'y');
    Cells cells = compose_of(v, c.ambiguous_wide);
    const std::string glyph =
        decode_jis(static_cast<uint8_t>(c.jis >> 8), static_cast<uint8_t>(c.jis & 0xFF));
    const Cell& left = cell_at(cells, 12, 28);
    const Cell& right = cell_at(cells, 12, 29);
    EXPECT_EQ(left.text(), glyph);
    if (c.wide) {
      EXPECT_EQ(left.kind, Cell::Kind::Wide) << glyph;
      EXPECT_EQ(right.kind, Cell::Kind::WideRight) << glyph;
    } else {
      EXPECT_EQ(left.kind, Cell::Kind::Single) << glyph;
      EXPECT_EQ(right.kind, Cell::Kind::Single) << glyph;
      EXPECT_EQ(right.text(), " ") << glyph << " is padded";
      EXPECT_EQ(right.bg, left.bg);
    }
    EXPECT_EQ(cell_at(cells, 12, 27).text(), "x");
    EXPECT_EQ(cell_at(cells, 12, 30).text(), "y");
  }
}

TEST(TerminalCompose, BlankAndBrokenDoubleWidthCellsShowTheGraphics) {
  Vram v;
  v.fill(5, 10, kGreen);
  v.fill(5, 11, kGreen);
  v.put_jis(5, 10, 0x2121);  // full-width space: the game's eraser
  v.put_jis(5, 20, 0x3B60);
  v.chars[v.at(5, 20)] = 'z';  // its left half overwritten
  Cells cells = compose_of(v);
  EXPECT_EQ(cell_at(cells, 5, 10).text(), " ");
  EXPECT_EQ(cell_at(cells, 5, 10).bg, kGreen);
  EXPECT_EQ(cell_at(cells, 5, 11).bg, kGreen);
  EXPECT_EQ(cell_at(cells, 5, 21).text(), " ") << "a right half alone";
  EXPECT_EQ(cell_at(cells, 5, 21).kind, Cell::Kind::Single);
}

TEST(TerminalCompose, BlinkingTextShows72FramesOf96) {
  Vram v;
  v.put(1, 1, 'B', kNormalWhite | pc98::kAttrBlink);
  for (uint64_t frame : {0u, 71u, 72u, 95u, 96u, 96u + 71u, 96u + 72u}) {
    v.screen.frames = frame;
    const bool shown = frame % 96 < 72;
    EXPECT_EQ(cell_at(compose_of(v), 1, 1).text(), shown ? "B" : " ") << "frame " << frame;
  }
}

// Random screens one after another, the graphics scrolled (and the scroll
// reported, now and then wrongly), the palette changed, the graphics
// switched off and on, text blinking; the writes told frame by frame as the
// machine tells them, or not told: the kept cells are always those
// composed afresh, and every row that changed is among those reported.
TEST(TerminalLiveCells, AreAlwaysTheCellsComposedAfresh) {
  const struct {
    bool ambiguous_wide;
    bool told;
    unsigned seed;
  } cases[] = {{false, false, 11}, {true, false, 3}, {false, true, 5}, {true, true, 8}};
  for (const auto& c : cases) {
    const bool ambiguous_wide = c.ambiguous_wide;
    std::mt19937 random(c.seed);
    Vram v;
    LiveCells live(ambiguous_wide);
    Cells before{};
    const uint16_t figures[] = {0x2228, 0x217C, 0x3B60, 0x2121};
    for (int step = 0; step < 150; ++step) {
      v.screen.scrolls = {};
      pc98::ScreenWrites& writes = v.screen.writes;
      writes = c.told ? pc98::ScreenWrites{} : pc98::ScreenWrites::everything();
      auto wrote_cell = [&](int row) {
        for (int y = 0; y < kCellDotsHigh; ++y) {
          writes.graphics_lines.set(static_cast<size_t>(row * kCellDotsHigh + y));
        }
      };
      for (int n = 0; n < 10; ++n) {
        const int row = static_cast<int>(random() % kRows);
        const int column = static_cast<int>(random() % (kColumns - 1));
        const uint8_t colour = static_cast<uint8_t>(random() % kColours);
        const uint8_t attr =
            static_cast<uint8_t>(colour << pc98::kAttrColourShift | pc98::kAttrShown |
                                 (random() % 5 == 0 ? pc98::kAttrReverse : 0) |
                                 (random() % 7 == 0 ? pc98::kAttrBlink : 0));
        switch (random() % 4) {
          case 0:
            v.put_jis(row, column, figures[random() % std::size(figures)], attr);
            writes.text_rows.set(static_cast<size_t>(row));
            break;
          case 1:
            v.put(row, column, static_cast<uint8_t>('!' + random() % 90), attr);
            writes.text_rows.set(static_cast<size_t>(row));
            break;
          case 2:
            v.dots(row, column, static_cast<int>(random() % kCellDotsHigh),
                   static_cast<uint8_t>(random()), static_cast<uint8_t>(random() % kColours));
            wrote_cell(row);
            break;
          default:
            v.fill(row, column, static_cast<uint8_t>(random() % kColours));
            wrote_cell(row);
            break;
        }
      }
      if (random() % 2 == 0) {
        // Lines [first, end) moved left by whole bytes, new bytes at the right.
        const int first = static_cast<int>(random() % 8) * 8;
        const int end = pc98::kGraphicsHeight - static_cast<int>(random() % 8) * 8;
        const int bytes = 1 + static_cast<int>(random() % 3);
        for (auto& plane : v.planes) {
          for (int y = first; y < end; ++y) {
            uint8_t* line = &plane[static_cast<size_t>(y * 80)];
            std::copy(line + bytes, line + 80, line);
            for (int b = 80 - bytes; b < 80; ++b) line[b] = static_cast<uint8_t>(random());
          }
        }
        for (int y = first; y < end; ++y) writes.graphics_lines.set(static_cast<size_t>(y));
        pc98::GraphicsScroll said{first, end, bytes};
        if (random() % 6 == 0) said.bytes = bytes + 1;
        v.screen.scrolls.scroll[0] = said;
        v.screen.scrolls.count = 1;
      }
      if (random() % 15 == 0) std::swap(v.screen.palette[1], v.screen.palette[4]);
      if (random() % 25 == 0) v.screen.graphics_shown = !v.screen.graphics_shown;
      v.screen.frames = static_cast<uint64_t>(step) * (c.told ? 1 : 11);
      const Rows rows = live.update(v.screen);
      const Cells fresh = compose_of(v, ambiguous_wide);
      ASSERT_TRUE(live.cells() == fresh) << "step " << step;
      for (int row = 0; row < kRows; ++row) {
        const size_t first = static_cast<size_t>(row * kColumns);
        const bool same = std::equal(fresh.begin() + first, fresh.begin() + first + kColumns,
                                     before.begin() + first);
        if (step > 0 && !same) {
          EXPECT_TRUE(rows[static_cast<size_t>(row)]) << row;
        }
      }
      before = fresh;
    }
  }
}

// From one frame to the next only what the machine says was written is
// looked at; after a frame not seen, everything is.
TEST(TerminalLiveCells, TheMachinesWordIsTakenFromOneFrameToTheNext) {
  Vram v;
  LiveCells live(false);
  live.update(v.screen);
  v.put(2, 2, 'Q');
  v.fill(5, 5, kRed);
  v.screen.writes = {};
  v.screen.frames += 1;
  EXPECT_TRUE(live.update(v.screen).none());
  v.screen.writes.text_rows.set(2);
  v.screen.frames += 1;
  EXPECT_EQ(live.update(v.screen), Rows().set(2));
  EXPECT_EQ(cell_at(live.cells(), 2, 2).text(), "Q");
  v.screen.writes = {};
  v.screen.frames += 2;
  EXPECT_EQ(live.update(v.screen), Rows().set(5));
  EXPECT_TRUE(live.cells() == compose_of(v));
  // A frame passed: what it wrote is looked at with the next one.
  v.put(7, 7, 'P');
  pc98::ScreenWrites passed;
  passed.text_rows.set(7);
  live.pass(v.screen.frames + 1, passed);
  v.screen.frames += 2;
  EXPECT_EQ(live.update(v.screen), Rows().set(7));
  EXPECT_TRUE(live.cells() == compose_of(v));
}

TEST(TerminalLiveCells, NothingChangedReportsNoRow) {
  Vram v;
  v.put(3, 3, 'Z');
  v.fill(10, 10, kRed);
  LiveCells live(false);
  EXPECT_TRUE(live.update(v.screen).all());
  v.screen.frames += 1;
  EXPECT_TRUE(live.update(v.screen).none());
  v.dots(10, 11, 0, 0x0F, kGreen);
  const Rows rows = live.update(v.screen);
  EXPECT_EQ(rows.count(), 1u);
  EXPECT_TRUE(rows[10]);
}

// The cave's scroll writes every line of the screen: only the rows whose
// cells then come out otherwise are reported, not the blank ones nor the
// text over a blank background, nor a row whose dots changed where its
// cells do not show it.
TEST(TerminalLiveCells, AScrollReportsOnlyTheRowsItChanged) {
  Vram v;
  v.put(0, 10, 'S');
  for (int column = 0; column < kColumns; column += 5) v.dots(12, column, 15, 0xFF, kGreen);
  v.fill(20, 30, kRed);
  v.fill(20, 31, kRed);
  LiveCells live(false);
  live.update(v.screen);
  v.screen.frames += 1;
  v.scroll_left(0, pc98::kGraphicsHeight, 1, [] { return uint8_t{0}; });
  // The red block, moved one cell left, is drawn back where it was.
  v.fill(20, 29, 0);
  v.fill(20, 31, kRed);
  const Rows rows = live.update(v.screen);
  EXPECT_EQ(rows.count(), 1u);
  EXPECT_TRUE(rows[12]);
  EXPECT_TRUE(live.cells() == compose_of(v));
}

// Renders and feeds the bytes to a model terminal; the terminal must then
// show exactly the composed cells.
void expect_terminal_shows(const Vt& vt, const Cells& cells, int origin_row = 0,
                           int origin_column = 0, int rows = kRows) {
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < kColumns; ++c) {
      const Cell& want = cell_at(cells, r, c);
      const Vt::Cell& got = vt.at(r + origin_row, c + origin_column);
      if (want.kind == Cell::Kind::WideRight) {
        EXPECT_TRUE(got.wide_right) << r << "," << c;
        continue;
      }
      EXPECT_EQ(got.glyph, std::string(want.text())) << r << "," << c;
      EXPECT_EQ(got.wide_left, want.kind == Cell::Kind::Wide) << r << "," << c;
      EXPECT_EQ(got.bg, want.bg) << r << "," << c;
      if (want.text() != " ") {
        EXPECT_EQ(got.fg, want.fg) << r << "," << c;
      }
      EXPECT_EQ(got.underline, want.underline) << r << "," << c;
    }
  }
}

// The cells with `row` taken out and the rows below it moved up; the last
// row is left blank.
Cells without_row(const Cells& cells, int row) {
  Cells out = cells;
  auto at = [](int r) { return static_cast<size_t>(r * kColumns); };
  std::copy(cells.begin() + static_cast<std::ptrdiff_t>(at(row + 1)), cells.end(),
            out.begin() + static_cast<std::ptrdiff_t>(at(row)));
  std::fill(out.begin() + static_cast<std::ptrdiff_t>(at(kRows - 1)), out.end(), blank(0));
  return out;
}

// One row short, the row left out is a blank one: the lowest, kept while it
// stays blank, never the cursor's, and the rest of the picture in order.
TEST(TerminalRenderer, OneRowShortLeavesOutABlankRow) {
  struct Case {
    const char* name;
    std::vector<int> written;  // rows with text
    int cursor_row;            // -1: no cursor
    int left_out;
  };
  const Case cases[] = {
      {"all blank", {}, -1, kRows - 1},
      {"the bottom row written", {kRows - 1}, -1, kRows - 2},
      {"the two bottom rows written", {kRows - 2, kRows - 1}, -1, kRows - 3},
      {"the cursor on the lowest blank row", {kRows - 1}, kRows - 2, kRows - 3},
      {"only the top row blank",
       [] {
         std::vector<int> rows;
         for (int r = 1; r < kRows; ++r) rows.push_back(r);
         return rows;
       }(),
       -1, 0},
  };
  for (const Case& c : cases) {
    Vram v;
    for (int row : c.written) v.put(row, 3, static_cast<uint8_t>('A' + row % 26));
    if (c.cursor_row >= 0) v.screen.cursor = {5, c.cursor_row, true};
    Renderer renderer(false);
    renderer.set_one_row_short(true);
    Vt vt(kRows - 1, kColumns);
    std::string out;
    show(renderer, v, vt, out);
    EXPECT_EQ(renderer.left_out(), c.left_out) << c.name;
    expect_terminal_shows(vt, without_row(compose_of(v), renderer.left_out()), 0, 0, kRows - 1);
    if (c.cursor_row >= 0) {
      EXPECT_EQ(vt.cursor_row(), c.cursor_row - (c.cursor_row > c.left_out ? 1 : 0)) << c.name;
    }
  }

  // Kept while it stays blank; once written, the lowest blank row is taken
  // and the terminal follows.
  Vram v;
  v.put(kRows - 1, 0, 'F');
  Renderer renderer(false);
  renderer.set_one_row_short(true);
  Vt vt(kRows - 1, kColumns);
  std::string out;
  show(renderer, v, vt, out);
  ASSERT_EQ(renderer.left_out(), kRows - 2);
  v.put(3, 0, 'X');
  show(renderer, v, vt, out);
  EXPECT_EQ(renderer.left_out(), kRows - 2) << "moved though still blank";
  v.put(kRows - 2, 0, 'Y');
  show(renderer, v, vt, out);
  EXPECT_EQ(renderer.left_out(), kRows - 3);
  expect_terminal_shows(vt, without_row(compose_of(v), kRows - 3), 0, 0, kRows - 1);
  // With no row blank it stays, and the rest is still in step.
  for (int r = 0; r < kRows; ++r) v.put(r, 1, 'Z');
  show(renderer, v, vt, out);
  EXPECT_EQ(renderer.left_out(), kRows - 3);
  expect_terminal_shows(vt, without_row(compose_of(v), kRows - 3), 0, 0, kRows - 1);
  // A whole screen again: nothing left out.
  renderer.set_one_row_short(false);
  Vt whole(kRows, kColumns);
  show(renderer, v, whole, out);
  EXPECT_EQ(renderer.left_out(), -1);
  expect_terminal_shows(whole, compose_of(v));
}

// The host's notes: below the picture where the rows are given, otherwise
// over the lowest blank rows that hold them all; the picture comes back
// where they were once they go or once it draws there.
TEST(TerminalRenderer, NotesGoBelowOrOverBlankRowsAndLeaveThePictureWhole) {
  const std::vector<std::string> notes = {"first note", "second note"};
  auto row_text = [](const Vt& vt, int row) {
    std::string text;
    for (int c = 0; c < vt.columns(); ++c) text += vt.at(row, c).glyph;
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
  };
  {
    Vram v;
    v.put(kRows - 1, 0, 'F');
    v.put(kRows - 4, 0, 'G');
    Renderer renderer(false);
    Vt vt(kRows, kColumns);
    std::string out;
    renderer.set_notes(notes);
    show(renderer, v, vt, out);
    // Rows 22 and 23 are the lowest two blank ones after another.
    EXPECT_EQ(row_text(vt, kRows - 3), "first note");
    EXPECT_EQ(row_text(vt, kRows - 2), "second note");
    // White on black whatever the terminal's own colours.
    EXPECT_EQ(vt.at(kRows - 3, 0).fg, kWhite);
    EXPECT_EQ(vt.at(kRows - 3, 0).bg, 0);
    // The picture draws over a note's row: the row is the picture's again
    // and the notes move up to the next two blank rows.
    v.put(kRows - 2, 7, 'H');
    show(renderer, v, vt, out);
    EXPECT_EQ(row_text(vt, kRows - 6), "first note");
    EXPECT_EQ(row_text(vt, kRows - 5), "second note");
    Cells expected = compose_of(v);
    for (int r : {kRows - 3, kRows - 2, kRows - 1}) {
      EXPECT_EQ(row_text(vt, r), r == kRows - 3 ? "" : r == kRows - 2 ? "       H" : "F") << r;
    }
    renderer.set_notes({});
    show(renderer, v, vt, out);
    expect_terminal_shows(vt, expected);
  }
  {
    Vram v;
    Renderer renderer(false);
    renderer.set_origin(1, 0);
    Vt vt(kRows + 3, kColumns);
    std::string out;
    renderer.set_notes(notes, {kRows + 1, 0, 2});
    show(renderer, v, vt, out);
    expect_terminal_shows(vt, compose_of(v), 1, 0);
    EXPECT_EQ(row_text(vt, kRows + 1), "first note");
    EXPECT_EQ(row_text(vt, kRows + 2), "second note");
    renderer.set_notes({});
    show(renderer, v, vt, out);
    EXPECT_EQ(row_text(vt, kRows + 1), "");
    EXPECT_EQ(row_text(vt, kRows + 2), "");
    expect_terminal_shows(vt, compose_of(v), 1, 0);
  }
}

TEST(TerminalNotes, WordsWrapAtTheWidth) {
  struct Case {
    const char* text;
    int width;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"one two three", 80, {"one two three"}},
      {"one two three", 7, {"one two", "three"}},
      {"one two three", 3, {"one", "two", "thr", "ee"}},
      {"  spaced   out  ", 80, {"spaced out"}},
      {"\xE2\x86\x92 fires", 7, {"\xE2\x86\x92 fires"}},
      {"\xE2\x86\x92 fires", 6, {"\xE2\x86\x92", "fires"}},
      {"anything", 0, {}},
      {"", 10, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(wrap_words(c.text, c.width), c.lines) << c.text << " at " << c.width;
  }
}

// Every terminal gets the keys and the way out; one without key releases
// what that costs, and tmux its two settings; none wider than asked.
TEST(TerminalNotes, StartNotesSayWhatTheTerminalNeeds) {
  auto joined = [](const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + " ";
    return text;
  };
  for (const bool releases : {false, true}) {
    for (const bool tmux : {false, true}) {
      Surroundings around;
      around.key_releases = releases;
      around.tmux = tmux;
      const std::vector<std::string> lines = start_notes(around, 40);
      const std::string text = joined(lines);
      EXPECT_NE(text.find("SPACE to sink"), std::string::npos);
      EXPECT_NE(text.find("Ctrl-C quits"), std::string::npos);
      EXPECT_EQ(text.find("sends no key releases") != std::string::npos, !releases) << text;
      EXPECT_EQ(text.find("kitty") != std::string::npos, !releases || tmux) << text;
      EXPECT_EQ(text.find("escape-time") != std::string::npos, tmux) << text;
      EXPECT_EQ(text.find("extended-keys") != std::string::npos, tmux) << text;
      for (const std::string& line : lines) EXPECT_EQ(wrap_words(line, 40).size(), 1u) << line;
    }
  }
}

TEST(TerminalRenderer, DrawsEverythingFirstThenNothingWhenNothingChanged) {
  Vram v;
  v.put(0, 10, 'S');
  v.fill(6, 0, kWhite);
  Renderer renderer(false);
  Vt vt(kRows, kColumns);
  std::string out;
  ASSERT_TRUE(renderer.render(v.screen, out));
  vt.feed(out);
  expect_terminal_shows(vt, compose_of(v));
  out.clear();
  v.screen.frames += 1;
  EXPECT_FALSE(renderer.render(v.screen, out));
  EXPECT_TRUE(out.empty());
}

TEST(TerminalRenderer, AChangedCellIsTheOnlyOneSent) {
  Vram v;
  v.put(4, 10, 'S');
  Renderer renderer(false);
  Vt vt(kRows, kColumns);
  std::string out;
  show(renderer, v, vt, out);
  v.put(4, 16, '7');
  ASSERT_TRUE(renderer.render(v.screen, out));
  EXPECT_EQ(out, "\x1B[5;17H7");
  vt.feed(out);
  expect_terminal_shows(vt, compose_of(v));
}

TEST(TerminalRenderer, TheCharacterAfterAnAmbiguousOneIsPlacedExplicitly) {
  Vram v;
  Renderer renderer(false);
  std::string out;
  renderer.render(v.screen, out);
  out.clear();
  v.put_jis(12, 28, 0x2228);
  v.put(12, 30, '!');
  renderer.render(v.screen, out);
  // ※, then its padding space at a column of its own; after the space the
  // column is certain again.
  EXPECT_EQ(out, "\x1B[13;29H\x1B[97m\xE2\x80\xBB\x1B[30G !");
}

TEST(TerminalRenderer, OriginAndCursorArePlaced) {
  Vram v;
  v.put(0, 0, 'A');
  v.screen.cursor = {3, 22, true};
  Renderer renderer(false);
  renderer.set_origin(2, 5);
  Vt vt(kRows + 4, kColumns + 10);
  std::string out;
  renderer.render(v.screen, out);
  vt.feed(out);
  expect_terminal_shows(vt, compose_of(v), 2, 5);
  EXPECT_TRUE(vt.cursor_visible());
  EXPECT_EQ(vt.cursor_row(), 24);
  EXPECT_EQ(vt.cursor_column(), 8);
  out.clear();
  v.screen.cursor.shown = false;
  ASSERT_TRUE(renderer.render(v.screen, out));
  EXPECT_EQ(out, "\x1B[?25l");
}

TEST(TerminalRenderer, BlinkRedrawsOnlyTheBlinkingCell) {
  Vram v;
  v.put(2, 2, 'B', kNormalWhite | pc98::kAttrBlink);
  v.put(2, 4, 'N');
  Renderer renderer(false);
  Vt vt(kRows, kColumns);
  std::string out;
  show(renderer, v, vt, out);
  v.screen.frames = 72;
  ASSERT_TRUE(renderer.render(v.screen, out));
  EXPECT_EQ(out, "\x1B[3;3H ");
  vt.feed(out);
  expect_terminal_shows(vt, compose_of(v));
}

TEST(TerminalRenderer, InvalidateClearsAndRedrawsAll) {
  Vram v;
  v.put(9, 9, 'Q');
  Renderer renderer(false);
  std::string out;
  renderer.render(v.screen, out);
  renderer.invalidate();
  out.clear();
  ASSERT_TRUE(renderer.render(v.screen, out));
  Vt vt(kRows, kColumns);
  vt.feed("garbage everywhere");
  vt.feed(out);
  expect_terminal_shows(vt, compose_of(v));
}

// The cursor goes the shortest way to the next changed cell: a position,
// a column, a step forward or back from where it is known to stand, a
// carriage return to the first column; the unchanged cells between two
// changed ones are printed again where that is shorter and needs no change
// of colours.
TEST(TerminalRenderer, TheCursorGoesTheShortestWay) {
  constexpr uint8_t kNormalRed = static_cast<uint8_t>(kRed << pc98::kAttrColourShift | 1);
  struct Put {
    int row, column;
    char code;
    uint8_t attr;
  };
  const struct Case {
    const char* what;
    std::vector<Put> before;  // drawn first
    std::vector<Put> then;
    std::string bytes;  // what the second picture sends
  } cases[] = {
      {"a blank between is printed again",
       {},
       {{4, 10, 'A', kNormalWhite}, {4, 12, 'C', kNormalWhite}},
       "\x1B[5;11H\x1B[97mA C"},
      {"four cells are stepped over",
       {},
       {{4, 10, 'A', kNormalWhite}, {4, 15, 'C', kNormalWhite}},
       "\x1B[5;11H\x1B[97mA\x1B[4CC"},
      {"a cell of another colour is stepped over",
       {{4, 11, 'x', kNormalRed}},
       {{4, 10, 'A', kNormalWhite}, {4, 12, 'C', kNormalWhite}},
       "\x1B[2D\x1B[97mA\x1B[CC"},
      {"back to the first column", {{4, 5, 'B', kNormalWhite}}, {{4, 0, 'A', kNormalWhite}}, "\rA"},
      {"a few cells back", {{4, 5, 'B', kNormalWhite}}, {{4, 3, 'A', kNormalWhite}}, "\x1B[3DA"},
      {"back from the last column, where the cursor stays",
       {{4, 79, 'B', kNormalWhite}},
       {{4, 77, 'A', kNormalWhite}},
       "\x1B[78GA"},
      {"the first column of another row",
       {{4, 5, 'B', kNormalWhite}},
       {{5, 0, 'A', kNormalWhite}},
       "\x1B[6HA"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Vram v;
    Renderer renderer(false);
    Vt vt(kRows, kColumns);
    std::string out;
    show(renderer, v, vt, out);
    // The pen then stands after the last of these.
    for (const Put& p : c.before) v.put(p.row, p.column, static_cast<uint8_t>(p.code), p.attr);
    show(renderer, v, vt, out);
    for (const Put& p : c.then) v.put(p.row, p.column, static_cast<uint8_t>(p.code), p.attr);
    ASSERT_TRUE(renderer.render(v.screen, out));
    EXPECT_EQ(out, c.bytes);
    vt.feed(out);
    expect_terminal_shows(vt, compose_of(v));
    EXPECT_EQ(vt.unplaced_prints(), 0);
  }
}

// In the cave's scroll only the rows whose cells then take fewer bytes are
// moved on the terminal: the walls', not the blank rows' nor the text's
// over a blank background.
TEST(TerminalRenderer, OnlyTheRowsCheaperMovedAreMovedWithTheScroll) {
  Vram v;
  const char* const score = "SCORE:000790";
  for (int i = 0; score[i] != 0; ++i) v.put(0, 10 + i, static_cast<uint8_t>(score[i]));
  constexpr int kFirstWall = 8;
  constexpr int kWalls = 4;
  for (int row = kFirstWall; row < kFirstWall + kWalls; ++row) {
    for (int column = 0; column < kColumns; column += 3) {
      v.dots(row, column, (row + column) % kCellDotsHigh, 0xFF, kGreen);
    }
  }
  Renderer renderer(false);
  Vt vt(kRows, kColumns);
  std::string out;
  show(renderer, v, vt, out);
  v.scroll_left(0, pc98::kGraphicsHeight, 2, [] { return uint8_t{0}; });
  ASSERT_TRUE(renderer.render(v.screen, out));
  vt.feed(out);
  expect_terminal_shows(vt, compose_of(v));
  size_t moved = 0;
  for (size_t at = out.find("\x1B[2P"); at != std::string::npos; at = out.find("\x1B[2P", at + 1)) {
    ++moved;
  }
  EXPECT_EQ(moved, static_cast<size_t>(kWalls));
  EXPECT_EQ(out.find("SCORE"), std::string::npos) << "the text was drawn again";
}

// Random screens one after another, with double-width characters landing on
// each other's halves, and the graphics scrolled under them now and then:
// after every render the terminal shows exactly the composed picture, and
// nothing was printed at a column not known for sure.
TEST(TerminalRenderer, RandomChangesKeepTheTerminalExactlyInStep) {
  for (bool ambiguous_wide : {false, true}) {
    std::mt19937 random(ambiguous_wide ? 7 : 42);
    Vram v;
    Renderer renderer(ambiguous_wide);
    Vt vt(kRows, kColumns, ambiguous_wide);
    const uint16_t figures[] = {0x2228, 0x217C, 0x2155, 0x3B60, 0x2121, 0x2472};
    int moved = 0;  // scrolled pictures that moved a row on the terminal
    for (int step = 0; step < 120; ++step) {
      for (int n = 0; n < 12; ++n) {
        const int row = static_cast<int>(random() % kRows);
        const int column = static_cast<int>(random() % (kColumns - 1));
        const uint8_t colour = static_cast<uint8_t>(random() % kColours);
        const uint8_t attr =
            static_cast<uint8_t>(colour << pc98::kAttrColourShift | pc98::kAttrShown |
                                 (random() % 5 == 0 ? pc98::kAttrReverse : 0));
        switch (random() % 4) {
          case 0:
            v.put_jis(row, column, figures[random() % std::size(figures)], attr);
            break;
          case 1:
            v.put(row, column, static_cast<uint8_t>('!' + random() % 90), attr);
            break;
          case 2:
            v.dots(row, column, static_cast<int>(random() % kCellDotsHigh),
                   static_cast<uint8_t>(random()), static_cast<uint8_t>(random() % kColours));
            break;
          default:
            v.put(row, column, ' ', attr);
            break;
        }
      }
      v.screen.scrolls = {};
      if (random() % 3 == 0) {
        const int first = static_cast<int>(random() % 4) * kCellDotsHigh;
        const int bytes = 1 + static_cast<int>(random() % 3);
        v.scroll_left(first, pc98::kGraphicsHeight, bytes,
                      [&] { return static_cast<uint8_t>(random() % 3 == 0 ? random() : 0); });
      }
      v.screen.frames = static_cast<uint64_t>(step) * 7;
      std::string out;
      renderer.render(v.screen, out);
      if (v.screen.scrolls.count > 0 && out.find('P') != std::string::npos) ++moved;
      vt.feed(out);
      expect_terminal_shows(vt, compose_of(v, ambiguous_wide));
      ASSERT_EQ(vt.unplaced_prints(), 0) << "step " << step;
      if (::testing::Test::HasFailure()) return;
    }
    EXPECT_GT(moved, 0) << "no row was ever moved with the scroll";
  }
}

// The long recorded flight, frame by frame: the cave's scroll moves the
// rows on the terminal (cells deleted at their left), and after every frame
// the terminal shows exactly the picture composed afresh; the same when
// every third frame without a scroll is passed, as a host does with a
// picture replaced before it can be seen.
TEST(TerminalRenderer, TheLongFlightScrollsTheCaveAndStaysExactlyInStep) {
  for (const auto& [passing, short_of_one] : {std::pair{false, false}, std::pair{true, false},
                                              std::pair{false, true}, std::pair{true, true}}) {
    std::optional<Scenario> scenario = host::testing::long_flight_keys();
    ASSERT_TRUE(scenario.has_value());
    ScenarioPlayer player(std::move(*scenario));

    class Watch final : public pc98::Host {
     public:
      Watch(ScenarioPlayer& player, bool passing, bool short_of_one)
          : player_(player), passing_(passing), vt_(short_of_one ? kRows - 1 : kRows, kColumns) {
        renderer_.set_one_row_short(short_of_one);
      }
      uint64_t next_event() override { return player_.next_time(); }
      uint64_t advance(pc98::Panel& panel, uint64_t target) override {
        return player_.advance(panel, target);
      }
      void frame(pc98::Panel& panel) override {
        if (::testing::Test::HasFailure()) return;
        const Screen screen = panel.screen();
        if (passing_ && screen.frames % 3 == 1 && screen.scrolls.count == 0) {
          renderer_.pass(screen);
          ++passed_;
          return;
        }
        std::string out;
        renderer_.render(screen, out);
        if (out.find("P") != std::string::npos && screen.scrolls.count > 0) ++shifted_;
        vt_.feed(out);
        Cells cells;
        compose(screen, false, cells);
        if (renderer_.left_out() >= 0) cells = without_row(cells, renderer_.left_out());
        expect_terminal_shows(vt_, cells, 0, 0, vt_.rows());
        if (::testing::Test::HasFailure()) ADD_FAILURE() << "at frame " << screen.frames;
      }
      int shifted() const { return shifted_; }
      int passed() const { return passed_; }

     private:
      ScenarioPlayer& player_;
      bool passing_;
      Renderer renderer_{false};
      Vt vt_;
      int shifted_ = 0;
      int passed_ = 0;
    };
    Watch watch(player, passing, short_of_one);
    pc98::Computer computer(pc98::Settings{});
    computer.run(watch, porutanga::program_entry, "");
    EXPECT_GT(watch.shifted(), 0) << "the cave's scroll never moved a row";
    EXPECT_EQ(watch.passed() > 0, passing);
  }
}

}  // namespace
}  // namespace host::term
