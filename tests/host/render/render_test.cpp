/*
 * Checks the path from panel contents to finished pixels: glyph lookup, drawing into a 640 x 400
 * frame of four-byte dots, tracking which text rows changed, enlarging the frame, and the round
 * trip through PNG when libpng is built in. The drawing tests set up a `Panel`, draw it once
 * through `Picture`, and compare cells as glyph bytes, so a failure names the glyph line. The
 * scaler tests skip the panel and feed synthetic frames from `frame_of` or filled by hand,
 * comparing with block copies, area arithmetic or a whole scaled picture. Tests share no panel or
 * frame.
 */
#include "host/render/render.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#if defined(PORUTANGA_HAVE_PNG)
#include <png.h>
#endif

#include "fixtures/fake_panel.hpp"
#include "fixtures/scratch_path.hpp"
#include "host/render/font.hpp"
#include "host/render/png.hpp"
#include "host/render/scale.hpp"

namespace host {
namespace {

// In the attributes used here bit 0 makes the cell shown, and the top three bits give the colour:
// 0x20 blue, 0x40 red, 0x80 green. So 0xE0 is white but secret, and 0xE1 is white and drawn.
constexpr uint8_t kWhite = 0xE1;  // the console's default attribute
constexpr uint32_t kBlack = 0x000000, kBlue = 0x0000FF, kRed = 0xFF0000, kGreen = 0x00FF00;
constexpr uint32_t kMagenta = 0xFF00FF, kCyan = 0x00FFFF, kYellow = 0xFFFF00, kWhiteRgb = 0xFFFFFF;
// Indexed by colour number, with blue as bit 0, red as bit 1 and green as bit 2: number 3 is blue
// plus red, magenta, and number 6 is red plus green, yellow. The order must stay in step with the
// planes' order in `fill_cell_graphics`.
constexpr std::array<uint32_t, 8> kColourRgb = {kBlack, kBlue, kRed,    kMagenta,
                                                kGreen, kCyan, kYellow, kWhiteRgb};

// A panel whose palette, cursor, frame count and graphics switch the test
// sets as well.
class Panel : public testing::FakePanel {
 public:
  Panel() {
    // Start with the identity palette, so that the number given to `fill_cell_graphics` is also
    // the colour seen until a test changes the palette.
    for (int n = 0; n < 8; ++n) palette_[static_cast<size_t>(n)] = static_cast<uint8_t>(n);
  }
  uint8_t palette(int number) const override { return palette_[static_cast<size_t>(number)]; }
  bool graphics_shown() const override { return graphics_shown_; }
  pc98::Cursor cursor() const override { return cursor_; }
  uint64_t frames() const override { return frames_; }

  // Fills the 8 x 16 dots of a text cell with palette number `number`.
  void fill_cell_graphics(int column, int row, int number) {
    // A graphics line is 80 bytes, one byte to a cell's width, so cell (5, 5) starts at byte (5 *
    // 16 + 0) * 80 + 5 = 6405 and steps by 80. Bit p of `number` fills plane p with ones or zeros;
    // clearing matters too, as it replaces whatever the cell held. Plane 3 is left alone.
    for (int line = 0; line < 16; ++line) {
      size_t at = static_cast<size_t>((row * 16 + line) * 80 + column);
      for (int p = 0; p < 3; ++p) plane(p)[at] = (number >> p) & 1 ? 0xFF : 0x00;
    }
  }

  // These are public so that a test can change one input between two drawings without a setter.
  std::array<uint8_t, 8> palette_{};
  bool graphics_shown_ = true;
  pc98::Cursor cursor_{0, 0, false};
  uint64_t frames_ = 0;
};

// Draws the screen once, in the constructor, and then answers questions about the dots. Later
// changes to the panel do not show here; a test that wants them has to build another `Picture`.
class Picture {
 public:
  // The 0x55 filling marks dots nobody drew: their alpha would stay 0x55 and fail the opacity
  // check in `at`, where a zeroed buffer could pass its colour off as black.
  explicit Picture(const pc98::Screen& screen) : rgba_(kFrameBytes, 0x55) {
    render_frame(screen, rgba_.data());
  }
  // 0xRRGGBB of a dot; the alpha must be opaque everywhere.
  uint32_t at(int x, int y) const {
    // The default pixel order is bytes red, green, blue, alpha, so the address is four bytes per
    // dot and the result does not depend on the machine's byte order.
    const uint8_t* p = &rgba_[static_cast<size_t>((y * kFrameWidth + x) * 4)];
    EXPECT_EQ(p[3], 0xFF) << "at " << x << "," << y;
    return static_cast<uint32_t>(p[0] << 16 | p[1] << 8 | p[2]);
  }
  // Dots of one 8-dot line of a cell that have colour `rgb`, as a glyph byte.
  uint8_t cell_line(int column, int row, int line, uint32_t rgb) const {
    // The leftmost dot becomes the highest bit, as in the fonts, so the result compares directly
    // with a glyph byte. Dots of any other colour count as clear; a test that cares what they are
    // asks again with the second colour.
    uint8_t bits = 0;
    for (int d = 0; d < 8; ++d) {
      if (at(column * 8 + d, row * 16 + line) == rgb) bits = static_cast<uint8_t>(bits | 0x80 >> d);
    }
    return bits;
  }
  // Whether every dot outside the cells [column, column + width) of `row`
  // has colour `rgb`.
  bool all_else(int column, int row, int width, uint32_t rgb) const {
    for (int y = 0; y < kFrameHeight; ++y) {
      for (int x = 0; x < kFrameWidth; ++x) {
        // Cells are 8 dots wide and 16 high: dot (30, 40) lies in column 3, row 2. The dots inside
        // are skipped, not checked, so callers pair this with `cell_line` for the cell itself.
        bool inside = y / 16 == row && x / 8 >= column && x / 8 < column + width;
        if (!inside && at(x, y) != rgb) return false;
      }
    }
    return true;
  }

 private:
  std::vector<uint8_t> rgba_;
};

uint8_t blank_if(bool blank, uint8_t bits) { return blank ? 0 : bits; }

TEST(Font, GlyphsComeFromTheShinonomeFonts) {
  // A few lines as the fonts draw them, on the 16-line cell's baseline.
  EXPECT_EQ(glyph8x16('A')[0], 0x00);
  // The 8 x 16 glyph has one byte per line, top first, with the leftmost dot in the highest bit:
  // 0x10 is a single dot at x = 3, the tip of the letter.
  EXPECT_EQ(glyph8x16('A')[1], 0x10);
  EXPECT_EQ(glyph8x16('A')[9], 0x7C);
  EXPECT_EQ(glyph8x16(0xB1)[2], 0xFE);       // half-width katakana A
  // A 16 x 16 glyph is 32 bytes, two per line: byte 2 * line is the left half and 2 * line + 1 the
  // right half. The render tests rely on the same layout to split a character over two cells.
  const uint8_t* ship = glyph16x16(0x2228);  // full-width reference mark
  EXPECT_EQ(ship[2 * 2], 0x21);
  EXPECT_EQ(ship[2 * 2 + 1], 0x84);
  EXPECT_EQ(ship[2 * 7], 0x31);
  EXPECT_EQ(ship[2 * 7 + 1], 0x8C);
}

TEST(Font, FiguresOfTheGameHaveGlyphs) {
  // A code with no drawing would come back blank, so more than eight set dots is taken as proof
  // that a real figure is there without pinning its shape.
  for (int jis : {0x2228, 0x217C, 0x2155, 0x3B60, 0x2341}) {
    const uint8_t* glyph = glyph16x16(static_cast<uint16_t>(jis));
    int dots = 0;
    for (int i = 0; i < 32; ++i) dots += __builtin_popcount(glyph[i]);
    EXPECT_GT(dots, 8) << std::hex << jis;
  }
  const uint8_t* space = glyph16x16(0x2121);
  for (int i = 0; i < 32; ++i) EXPECT_EQ(space[i], 0) << i;
}

TEST(Font, CodesOutsideThePlaneAreBlank) {
  // Both bytes of a JIS code run from 0x21 to 0x7E. 0x2020 is below in both, 0x217F is one past
  // the end in its low byte and 0x7F21 in its high byte. Each still has to return 32 readable zero
  // bytes, since a caller reads the glyph without checking the code.
  for (int jis : {0x0000, 0x2020, 0x217F, 0x7F21, 0xFFFF}) {
    const uint8_t* glyph = glyph16x16(static_cast<uint16_t>(jis));
    for (int i = 0; i < 32; ++i) EXPECT_EQ(glyph[i], 0) << std::hex << jis << " byte " << i;
  }
}

TEST(Render, SingleWidthGlyphLandsOnItsCell) {
  Panel panel;
  panel.put_single(3, 2, 'A');
  panel.put_attr(3, 2, kWhite);
  Picture picture(panel);
  for (int line = 0; line < 16; ++line) {
    EXPECT_EQ(picture.cell_line(3, 2, line, kWhiteRgb), glyph8x16('A')[line]) << line;
  }
  // Nothing may spill into neighbouring cells, which the comparison of the cell alone could not
  // show.
  EXPECT_TRUE(picture.all_else(3, 2, 1, kBlack));
}

TEST(Render, DoubleWidthGlyphSpansTwoCells) {
  Panel panel;
  panel.put_double(14, 12, 0x2228);
  // The character takes two cells with an attribute each, so both columns have to be made visible;
  // with one attribute set only that half would be drawn.
  panel.put_attr(14, 12, kWhite);
  panel.put_attr(15, 12, kWhite);
  Picture picture(panel);
  const uint8_t* glyph = glyph16x16(0x2228);
  for (int line = 0; line < 16; ++line) {
    EXPECT_EQ(picture.cell_line(14, 12, line, kWhiteRgb), glyph[2 * line]) << line;
    EXPECT_EQ(picture.cell_line(15, 12, line, kWhiteRgb), glyph[2 * line + 1]) << line;
  }
  EXPECT_TRUE(picture.all_else(14, 12, 2, kBlack));
}

TEST(Render, EachHalfOfADoubleWidthCharacterStandsAlone) {
  // The hardware draws every cell by itself: a right half without its left
  // still shows the right half of the glyph, in its own attribute.
  Panel panel;
  panel.put_double(40, 3, 0x217C);
  // Overwriting the left cell with a space leaves the right half orphaned at column 41. The left
  // cell is white and shown, yet a space has no dots, so the closing check can count column 40
  // among the black ones.
  panel.put_single(40, 3, ' ');
  panel.put_attr(40, 3, kWhite);
  panel.put_attr(41, 3, 0x41);  // red
  Picture picture(panel);
  const uint8_t* glyph = glyph16x16(0x217C);
  for (int line = 0; line < 16; ++line) {
    EXPECT_EQ(picture.cell_line(41, 3, line, kRed), glyph[2 * line + 1]) << line;
  }
  EXPECT_TRUE(picture.all_else(41, 3, 1, kBlack));
}

TEST(Render, AttributeColourBits) {
  struct Case {
    uint8_t attr;
    uint32_t rgb;
  };
  for (Case c : {Case{0x21, kBlue}, Case{0x41, kRed}, Case{0x61, kMagenta}, Case{0x81, kGreen},
                 Case{0xA1, kCyan}, Case{0xC1, kYellow}, Case{0xE1, kWhiteRgb}}) {
    Panel panel;
    panel.fill_cell_graphics(0, 0, 0);
    panel.put_single(0, 0, ' ');
    // Reversing a space lights the whole cell, so two opposite corners are enough to read the
    // colour, whatever the font looks like.
    panel.put_attr(0, 0, static_cast<uint8_t>(c.attr | pc98::kAttrReverse));
    Picture picture(panel);
    EXPECT_EQ(picture.at(0, 0), c.rgb) << std::hex << int{c.attr};
    EXPECT_EQ(picture.at(7, 15), c.rgb) << std::hex << int{c.attr};
  }
}

TEST(Render, ReverseDrawsTheClearDotsAndShowsGraphicsThroughTheSetOnes) {
  Panel panel;
  panel.fill_cell_graphics(5, 5, 1);  // blue under the cell
  panel.put_single(5, 5, 'A');
  panel.put_attr(5, 5, 0x45);  // red, reversed
  Picture picture(panel);
  for (int line = 0; line < 16; ++line) {
    const uint8_t glyph = glyph8x16('A')[line];
    // `~` works on an int and would give a negative number; the cast brings it back to a glyph
    // byte, 0x10 to 0xEF. The two checks together account for all eight dots of the line: clear
    // ones red, set ones blue.
    EXPECT_EQ(picture.cell_line(5, 5, line, kRed), static_cast<uint8_t>(~glyph)) << line;
    EXPECT_EQ(picture.cell_line(5, 5, line, kBlue), glyph) << line;
  }
}

TEST(Render, SecretCellsAreNotDrawn) {
  Panel panel;
  panel.fill_cell_graphics(7, 7, 4);  // green
  panel.put_single(7, 7, 'A');
  // With bit 0 clear neither the glyph, the reversal nor the underline may appear, so the green
  // graphics must come through unbroken on all 16 lines. The double-width character below has no
  // graphics under it and must leave plain black.
  panel.put_attr(7, 7, 0xE0 | pc98::kAttrReverse | pc98::kAttrUnderline);  // everything but shown
  panel.put_double(20, 7, 0x2228);
  panel.put_attr(20, 7, 0xE0);
  panel.put_attr(21, 7, 0xE0);
  Picture picture(panel);
  for (int line = 0; line < 16; ++line) {
    EXPECT_EQ(picture.cell_line(7, 7, line, kGreen), 0xFF) << line;
  }
  EXPECT_TRUE(picture.all_else(7, 7, 1, kBlack));
}

TEST(Render, TextOverGraphics) {
  Panel panel;
  panel.fill_cell_graphics(9, 1, 1);  // blue
  panel.put_single(9, 1, 'A');
  panel.put_attr(9, 1, 0xC1);  // yellow
  Picture picture(panel);
  for (int line = 0; line < 16; ++line) {
    const uint8_t glyph = glyph8x16('A')[line];
    EXPECT_EQ(picture.cell_line(9, 1, line, kYellow), glyph) << line;
    EXPECT_EQ(picture.cell_line(9, 1, line, kBlue), static_cast<uint8_t>(~glyph)) << line;
  }
}

TEST(Render, BlackPaletteHidesTheGraphicsButNotTheText) {
  Panel panel;
  for (int column = 0; column < 80; ++column) panel.fill_cell_graphics(column, 6, 7);
  panel.put_double(14, 6, 0x2228);
  panel.put_attr(14, 6, kWhite);
  panel.put_attr(15, 6, kWhite);
  // With every entry zero, number 7 under the text comes out black as well. The text must stay
  // white because its colour comes from the attribute and does not pass through the palette.
  panel.palette_.fill(0);
  Picture picture(panel);
  const uint8_t* glyph = glyph16x16(0x2228);
  for (int line = 0; line < 16; ++line) {
    EXPECT_EQ(picture.cell_line(14, 6, line, kWhiteRgb), glyph[2 * line]) << line;
    EXPECT_EQ(picture.cell_line(15, 6, line, kWhiteRgb), glyph[2 * line + 1]) << line;
  }
  EXPECT_TRUE(picture.all_else(14, 6, 2, kBlack));
}

TEST(Render, DotColourIsBluePlusTwiceRedPlusFourTimesGreenThroughThePalette) {
  Panel panel;
  // Dots 0..7 of line 0 take palette numbers 0..7.
  panel.plane(0)[0] = 0x55;  // numbers with bit 0: 1, 3, 5, 7
  panel.plane(1)[0] = 0x33;  // bit 1: 2, 3, 6, 7
  panel.plane(2)[0] = 0x0F;  // bit 2: 4, 5, 6, 7
  panel.plane(3)[0] = 0xFF;  // intensity: no part of the 8-colour picture
  const std::array<uint8_t, 8> palette = {3, 6, 1, 7, 0, 2, 5, 4};
  panel.palette_ = palette;
  Picture picture(panel);
  for (int x = 0; x < 8; ++x) {
    EXPECT_EQ(picture.at(x, 0), kColourRgb[palette[static_cast<size_t>(x)]]) << x;
  }
  // The dot to the right and the dot below have no bits set, yet they show entry 0, which is 3,
  // magenta. Background dots go through the palette too, and a byte reaches neither the next cell
  // nor the next line.
  EXPECT_EQ(picture.at(8, 0), kColourRgb[palette[0]]);
  EXPECT_EQ(picture.at(0, 1), kColourRgb[palette[0]]);
}

TEST(Render, EveryDotOfEveryByteTakesItsOwnPaletteNumber) {
  // The planes' bytes in many combinations, line after line, each dot
  // against the palette number its three bits make.
  Panel panel;
  // A permutation with no entry repeated, so two different numbers cannot give the same colour and
  // hide a mistake.
  const std::array<uint8_t, 8> palette = {5, 0, 7, 2, 6, 1, 3, 4};
  panel.palette_ = palette;
  for (size_t i = 0; i < static_cast<size_t>(pc98::kPlaneBytes); ++i) {
    // Plane 0 runs through all 256 byte values again and again, while the other planes step at
    // different rates, so the three bytes at one address keep meeting in new combinations. The
    // casts keep the low eight bits.
    panel.plane(0)[i] = static_cast<uint8_t>(i);
    panel.plane(1)[i] = static_cast<uint8_t>(i / 256 * 37 + i * 11);
    panel.plane(2)[i] = static_cast<uint8_t>(i / 97 + i * 101);
  }
  Picture picture(panel);
  for (int y = 0; y < kFrameHeight; ++y) {
    for (int x = 0; x < kFrameWidth; ++x) {
      const auto at = static_cast<size_t>(y * 80 + x / 8);
      // The highest bit is the leftmost dot: x = 10 reads byte 1 of its line, bit 5. The expected
      // number is put together bit by bit here, independently of how the renderer reads the
      // planes.
      const int bit = 7 - x % 8;
      int number = 0;
      for (int p = 0; p < 3; ++p) number |= ((panel.plane(p)[at] >> bit) & 1) << p;
      ASSERT_EQ(picture.at(x, y), kColourRgb[palette[static_cast<size_t>(number)]])
          << x << "," << y;
    }
  }
}

TEST(Render, HiddenGraphicsScreenLeavesTheTextAlone) {
  Panel panel;
  for (int column = 0; column < 80; ++column) panel.fill_cell_graphics(column, 0, 2);
  panel.put_single(0, 0, 'A');
  panel.put_attr(0, 0, kWhite);
  // Row 0 is full of red graphics when the switch goes off. They must turn black even in the clear
  // dots of the shown character, while its set dots stay white.
  panel.graphics_shown_ = false;
  Picture picture(panel);
  for (int line = 0; line < 16; ++line) {
    EXPECT_EQ(picture.cell_line(0, 0, line, kWhiteRgb), glyph8x16('A')[line]) << line;
  }
  EXPECT_TRUE(picture.all_else(0, 0, 1, kBlack));
}

TEST(Render, BlinkShows72FramesAndHides24) {
  struct Case {
    uint64_t frames;
    bool shown;
  };
  // The cycle is 96 frames long, and the cases sit on both sides of each change: 71 and 72, 95 and
  // 96. In the last, 96080 leaves a remainder of 80, which is at least 72 and so hidden; it shows
  // that the phase comes from the whole count.
  for (Case c : {Case{0, true}, Case{71, true}, Case{72, false}, Case{95, false}, Case{96, true},
                 Case{96 * 1000 + 80, false}}) {
    Panel panel;
    panel.frames_ = c.frames;
    panel.put_single(2, 3, 'A');
    panel.put_attr(2, 3, kWhite | pc98::kAttrBlink);
    panel.put_single(4, 3, ' ');
    panel.put_attr(4, 3, kWhite | pc98::kAttrBlink | pc98::kAttrReverse);
    panel.put_single(6, 3, 'A');
    panel.put_attr(6, 3, kWhite);  // does not blink
    Picture picture(panel);
    for (int line = 0; line < 16; ++line) {
      const uint8_t glyph = glyph8x16('A')[line];
      EXPECT_EQ(picture.cell_line(2, 3, line, kWhiteRgb), blank_if(!c.shown, glyph))
          << c.frames << " line " << line;
      // A reversed blinking cell keeps its block while its dots are hidden.
      EXPECT_EQ(picture.cell_line(4, 3, line, kWhiteRgb), 0xFF) << c.frames;
      EXPECT_EQ(picture.cell_line(6, 3, line, kWhiteRgb), glyph) << c.frames;
    }
  }
}

TEST(Render, UnderlineAndVerticalLine) {
  Panel panel;
  panel.put_single(1, 1, 'A');
  panel.put_attr(1, 1, kWhite | pc98::kAttrUnderline);
  panel.put_single(3, 1, 'A');
  panel.put_attr(3, 1, kWhite | pc98::kAttrVerticalLine);
  Picture picture(panel);
  for (int line = 0; line < 16; ++line) {
    const uint8_t glyph = glyph8x16('A')[line];
    // The underline fills the cell's last line across its full width, while the vertical line adds
    // the leftmost dot to each of the 16 lines. Both use the cell's colour and leave the glyph's
    // other dots as they were.
    EXPECT_EQ(picture.cell_line(1, 1, line, kWhiteRgb), line == 15 ? 0xFF : glyph) << line;
    EXPECT_EQ(picture.cell_line(3, 1, line, kWhiteRgb), glyph | 0x80) << line;
  }
}

TEST(Render, CursorBlocksItsCell24FramesOnAnd24Off) {
  struct Case {
    uint64_t frames;
    bool shown;
    bool lit;
  };
  // The cursor's cycle is 48 frames, lit for the first 24, so 23, 24, 47 and 48 stand at the
  // edges. A lit cursor swaps set and clear dots in the cell's own colour, as reversing does. The
  // last case has a lit phase but a cursor switched off, and the plain glyph must remain.
  for (Case c : {Case{0, true, true}, Case{23, true, true}, Case{24, true, false},
                 Case{47, true, false}, Case{48, true, true}, Case{0, false, false}}) {
    Panel panel;
    panel.frames_ = c.frames;
    panel.cursor_ = pc98::Cursor{12, 20, c.shown};
    panel.put_single(12, 20, 'A');
    panel.put_attr(12, 20, 0x81);  // green
    Picture picture(panel);
    for (int line = 0; line < 16; ++line) {
      const uint8_t glyph = glyph8x16('A')[line];
      EXPECT_EQ(picture.cell_line(12, 20, line, kGreen),
                c.lit ? static_cast<uint8_t>(~glyph) : glyph)
          << c.frames << " line " << line;
    }
    EXPECT_TRUE(picture.all_else(12, 20, 1, kBlack));
  }
}

TEST(PictureKey, ReportsTheRowsThatChanged) {
  constexpr uint32_t kAll = (1u << 25) - 1;
  Panel panel;
  PictureKey key;
  // A new key has seen no screen, so its first update has to report all 25 rows, one bit each with
  // row 0 lowest. The second, on an unchanged panel, must return false and also clear the rows
  // reported before.
  EXPECT_TRUE(key.update(panel));
  EXPECT_EQ(key.changed_rows(), kAll);
  EXPECT_FALSE(key.update(panel));
  EXPECT_EQ(key.changed_rows(), 0u);

  struct Step {
    const char* what;
    std::function<void(Panel&)> change;
    uint32_t rows;
  };
  const Step steps[] = {
      {"frames in the same phases", [](Panel& p) { p.frames_ = 10; }, 0},
      {"blink phase with nothing blinking", [](Panel& p) { p.frames_ = 72; }, 0},
      {"a character", [](Panel& p) { p.put_single(0, 3, 'A'); }, 1u << 3},
      {"an attribute", [](Panel& p) { p.put_attr(0, 3, kWhite | pc98::kAttrBlink); }, 1u << 3},
      {"blink phase", [](Panel& p) { p.frames_ = 96; }, 1u << 3},
      {"a dot on the last line", [](Panel& p) { p.plane(2)[31999] = 1; }, 1u << 24},
      {"a dot on line 112", [](Panel& p) { p.plane(0)[112 * 80] = 0x80; }, 1u << 7},
      {"the palette", [](Panel& p) { p.palette_[3] = 0; }, kAll},
      {"the cursor shown",
       [](Panel& p) {
         p.cursor_ = pc98::Cursor{5, 5, true};
       },
       1u << 5},
      {"the cursor moved", [](Panel& p) { p.cursor_.row = 9; }, 1u << 5 | 1u << 9},
      {"the cursor's dark phase", [](Panel& p) { p.frames_ = 120; }, 1u << 9},
      {"the graphics hidden", [](Panel& p) { p.graphics_shown_ = false; }, kAll},
      {"a dot of the hidden graphics", [](Panel& p) { p.plane(1)[0] = 0xFF; }, 0},
      {"the graphics shown", [](Panel& p) { p.graphics_shown_ = true; }, kAll},
  };
  for (const Step& step : steps) {
    step.change(panel);
    EXPECT_EQ(key.update(panel), step.rows != 0) << step.what;
    EXPECT_EQ(key.changed_rows(), step.rows) << step.what;
  }
}

TEST(Render, RowsRedrawOnlyTheirPart) {
  Panel panel;
  panel.put_text(0, 3, "OLD");
  panel.put_text(0, 20, "OLD");
  for (int column = 0; column < 3; ++column) {
    panel.put_attr(column, 3, kWhite);
    panel.put_attr(column, 20, kWhite);
  }
  std::vector<uint8_t> old_frame(kFrameBytes), frame(kFrameBytes), fresh(kFrameBytes);
  render_frame(panel, old_frame.data());
  frame = old_frame;
  panel.put_text(0, 3, "NEW");
  panel.put_text(0, 20, "NEW");
  panel.fill_cell_graphics(9, 3, 6);
  // Both rows changed on the panel, but the range is rows 3 up to, not including, 4. Row 20 must
  // therefore keep its old pixels, which shows that the call follows its range and does not look
  // for changes itself.
  render_rows(panel, frame.data(), PixelOrder::kRgbaBytes, 3, 4);
  render_frame(panel, fresh.data());
  // One text row is 16 lines of 640 four-byte dots, 40960 bytes.
  const size_t row = static_cast<size_t>(16 * kFrameWidth * 4);
  EXPECT_TRUE(std::equal(frame.begin(), frame.begin() + 3 * row, old_frame.begin()));
  EXPECT_TRUE(
      std::equal(frame.begin() + 3 * row, frame.begin() + 4 * row, fresh.begin() + 3 * row));
  // Guards the test itself: if the new row 3 looked like the old one, the check above would pass
  // even when nothing was drawn.
  EXPECT_FALSE(
      std::equal(fresh.begin() + 3 * row, fresh.begin() + 4 * row, old_frame.begin() + 3 * row));
  EXPECT_TRUE(std::equal(frame.begin() + 4 * row, frame.end(), old_frame.begin() + 4 * row));
}

TEST(Render, WordOrderHoldsTheSameColours) {
  Panel panel;
  panel.fill_cell_graphics(1, 1, 3);
  panel.put_single(2, 1, 'A');
  // Yellow text next to magenta graphics: magenta has equal red and blue and would look right with
  // the two swapped, but yellow would turn cyan.
  panel.put_attr(2, 1, 0xC1);
  std::vector<uint8_t> bytes(kFrameBytes), words(kFrameBytes);
  render_frame(panel, bytes.data());
  render_frame(panel, words.data(), PixelOrder::kXrgbWord);
  for (size_t i = 0; i < bytes.size(); i += 4) {
    uint32_t word;
    // Copying the four bytes reads the word in the machine's own byte order without treating a
    // byte buffer as an array of words. The word is alpha, red, green, blue from the highest byte
    // down, so yellow is 0xFFFFFF00.
    std::memcpy(&word, &words[i], 4);
    const uint32_t expected = 0xFFu << 24 | static_cast<uint32_t>(bytes[i]) << 16 |
                              static_cast<uint32_t>(bytes[i + 1]) << 8 | bytes[i + 2];
    ASSERT_EQ(word, expected) << i / 4;
  }
}

// Builds an opaque frame from a colour formula, in the red, green, blue, alpha order. It takes a
// plain function pointer, so a lambda passed here cannot capture anything. Bits of the result
// above the low 24 are dropped, which lets the callers' products grow without a mask.
std::vector<uint8_t> frame_of(uint32_t (*colour)(int x, int y)) {
  std::vector<uint8_t> frame(kFrameBytes);
  for (int y = 0; y < kFrameHeight; ++y) {
    for (int x = 0; x < kFrameWidth; ++x) {
      uint32_t rgb = colour(x, y);
      uint8_t* p = &frame[static_cast<size_t>((y * kFrameWidth + x) * 4)];
      p[0] = static_cast<uint8_t>(rgb >> 16);
      p[1] = static_cast<uint8_t>(rgb >> 8);
      p[2] = static_cast<uint8_t>(rgb);
      p[3] = 0xFF;
    }
  }
  return frame;
}

TEST(Scaler, SquareDotsBecomeWholeBlocks) {
  auto frame =
      frame_of([](int x, int y) { return static_cast<uint32_t>(x * 7 + y * 13) * 0x10101u; });
  for (int n : {1, 2, 3, 4, 5}) {
    Scaler scaler(n, false);
    ASSERT_EQ(scaler.width(), 640 * n);
    ASSERT_EQ(scaler.height(), 400 * n);
    const int pitch = scaler.width() * 4 + 12;  // a texture's lines may be padded
    std::vector<uint8_t> out(static_cast<size_t>(pitch * scaler.height()));
    scaler.scale(frame.data(), out.data(), pitch);
    for (int y = 0; y < scaler.height(); ++y) {
      for (int x = 0; x < scaler.width(); ++x) {
        // Dividing by the scale finds the source dot: at scale 3, pixel (7, 5) must equal dot (2,
        // 1). Using `pitch` for the output and 640 for the frame catches a scaler that takes the
        // line length for the width.
        ASSERT_EQ(std::memcmp(&out[static_cast<size_t>(y * pitch + x * 4)],
                              &frame[static_cast<size_t>((y / n * 640 + x / n) * 4)], 4),
                  0)
            << n << ": " << x << "," << y;
      }
    }
  }
}

TEST(Scaler, FourByThreeStretchesTo480LinesPerScale) {
  for (int n : {1, 2, 4}) {
    Scaler scaler(n, true);
    EXPECT_EQ(scaler.width(), 640 * n);
    EXPECT_EQ(scaler.height(), 480 * n);
  }
  // Blends of one colour are that colour: a plain picture stays plain.
  auto frame = frame_of([](int, int) { return 0x336699u; });
  Scaler scaler(2, true);
  std::vector<uint8_t> out(static_cast<size_t>(scaler.width() * scaler.height() * 4));
  scaler.scale(frame.data(), out.data(), scaler.width() * 4);
  for (size_t i = 0; i < out.size(); i += 4) {
    // Equality is exact, with no tolerance: the weights of a blend must add up to the whole, or
    // rounding would darken a plain area and stripe it.
    ASSERT_EQ(out[i], 0x33);
    ASSERT_EQ(out[i + 1], 0x66);
    ASSERT_EQ(out[i + 2], 0x99);
    ASSERT_EQ(out[i + 3], 0xFF);
  }
}

TEST(Scaler, FourByThreeGivesEveryLineTheSameShare) {
  // One white line at a time: how much of the output it lights must not
  // depend on which line it is, or some rows would look thicker.
  for (int n : {1, 2, 3}) {
    Scaler scaler(n, true);
    std::vector<uint8_t> frame(kFrameBytes, 0);
    std::vector<uint8_t> out(static_cast<size_t>(scaler.width() * scaler.height() * 4));
    double least = 1e9, most = 0;
    // Starts and stops eight lines inside the picture, away from its edges; the step of 23 makes
    // the line fall at different positions within the stretch pattern.
    for (int line = 8; line < kFrameHeight - 8; line += 23) {
      std::fill(frame.begin(), frame.end(), 0);
      std::fill(frame.begin() + line * 640 * 4, frame.begin() + (line + 1) * 640 * 4, 0xFF);
      scaler.scale(frame.data(), out.data(), scaler.width() * 4);
      double light = 0;
      // Adding up one column is enough, as the lit line is uniform along its width. Light split
      // between two output lines counts in full.
      for (int y = 0; y < scaler.height(); ++y)
        light += out[static_cast<size_t>(y * scaler.width() * 4)];
      least = std::min(least, light);
      most = std::max(most, light);
    }
    // A frame line covers 480 / 400 = 1.2 output lines per scale, so at scale 2 the sum should be
    // near 255 * 2.4 = 612. The one percent leaves room for rounding the blended bytes.
    EXPECT_NEAR(least / (255.0 * 1.2 * n), 1.0, 0.01) << n;
    EXPECT_LT(most / least, 1.01) << n;
  }
}

TEST(Scaler, FourByThreeMixesEveryByteByTheAreaOfEachLine) {
  // Lines of the frame alternate between two colours that differ in every
  // byte, in both directions; each output pixel must be the mix of the
  // frame lines under it, each by how much of it lies there.
  std::vector<uint8_t> frame(kFrameBytes);
  const uint8_t colours[2][4] = {{0x10, 0xF0, 0x80, 0xFF}, {0xE0, 0x20, 0x01, 0x00}};
  for (int y = 0; y < kFrameHeight; ++y) {
    for (int x = 0; x < kFrameWidth; ++x) {
      std::memcpy(&frame[static_cast<size_t>((y * kFrameWidth + x) * 4)], colours[y % 2], 4);
    }
  }
  for (int n : {1, 2, 3}) {
    Scaler scaler(n, true);
    const int pitch = scaler.width() * 4;
    std::vector<uint8_t> out(static_cast<size_t>(pitch * scaler.height()));
    scaler.scale(frame.data(), out.data(), pitch);
    const double lines_per_output = static_cast<double>(kFrameHeight) / scaler.height();
    for (int y = 0; y < scaler.height(); ++y) {
      const double top = y * lines_per_output, bottom = (y + 1) * lines_per_output;
      for (int byte = 0; byte < 4; ++byte) {
        double want = 0;
        for (int line = static_cast<int>(top); line < bottom; ++line) {
          const double share = std::min(bottom, line + 1.0) - std::max(top, double(line));
          want += share / lines_per_output * colours[line % 2][byte];
        }
        // Pixels at both ends and past the middle are sampled, so that code handling several dots
        // at once is checked at its start, inside and at its end. The tolerance of 1.5 allows for
        // rounding in the weights and in the result.
        for (int x : {0, 1, scaler.width() / 2 + 1, scaler.width() - 1}) {
          ASSERT_NEAR(out[static_cast<size_t>(y * pitch + x * 4 + byte)], want, 1.5)
              << "scale " << n << ", line " << y << ", pixel " << x << ", byte " << byte;
        }
      }
    }
  }
}

TEST(Scaler, PartOfThePictureScalesAsInTheWhole) {
  auto frame =
      frame_of([](int x, int y) { return static_cast<uint32_t>(x * 3 + y * 5) * 0x10307u; });
  auto changed = frame;
  // Frame lines 100..131 (text rows 6 and 7) change.
  std::fill(changed.begin() + 100 * 640 * 4, changed.begin() + 132 * 640 * 4, 0x77);
  for (bool four_by_three : {false, true}) {
    Scaler scaler(2, four_by_three);
    const int pitch = scaler.width() * 4;
    std::vector<uint8_t> before(static_cast<size_t>(pitch * scaler.height()));
    auto after = before;
    scaler.scale(frame.data(), before.data(), pitch);
    scaler.scale(changed.data(), after.data(), pitch);
    const Scaler::Lines lines = scaler.lines_showing(100, 132);
    ASSERT_LT(lines.first, lines.end);
    auto line_differs = [&](int y) {
      return !std::equal(before.begin() + y * pitch, before.begin() + (y + 1) * pitch,
                         after.begin() + y * pitch);
    };
    for (int y = 0; y < scaler.height(); ++y) {
      // Checked in both directions: a range too short would leave stale lines on the window, and
      // one too long would redraw lines that did not change.
      EXPECT_EQ(line_differs(y), y >= lines.first && y < lines.end) << four_by_three << " " << y;
    }
    // Scaling just those lines gives the same pixels.
    std::vector<uint8_t> part(static_cast<size_t>(pitch * (lines.end - lines.first)));
    // The output pointer stands for line `lines.first`, not for the top of the picture, so the
    // buffer needs room for the requested lines alone.
    scaler.scale(changed.data(), part.data(), pitch, lines.first, lines.end);
    EXPECT_TRUE(std::equal(part.begin(), part.end(), after.begin() + lines.first * pitch));
  }
}

TEST(Scaler, AnySpanOfDotsScalesAsInTheWhole) {
  // Spans that start and end anywhere, into lines that start on a 16-byte
  // boundary or off it (a surface's odd offset), at the scales written out
  // four dots at a time and at one that is not.
  auto frame =
      frame_of([](int x, int y) { return static_cast<uint32_t>(x * 7 + y * 131) * 0x10203u; });
  struct Case {
    int scale;
    bool four_by_three;
    int offset_pixels;  // where the picture starts in its lines
  };
  const Case cases[] = {{1, false, 0}, {1, true, 1},  {2, false, 3}, {2, true, 0},  {3, false, 0},
                        {3, true, 2},  {4, false, 1}, {4, true, 0},  {5, false, 0}, {5, true, 3}};
  // From the first dot up to, not including, the last: the whole line, single dots, an aligned run
  // of eight, and runs whose ends miss a multiple of four, which leave odd dots before or after
  // the groups.
  const Scaler::Span spans[] = {{0, 640}, {0, 1}, {3, 4}, {5, 22}, {8, 16}, {17, 631}, {637, 640}};
  for (const Case& c : cases) {
    Scaler scaler(c.scale, c.four_by_three);
    // Four spare pixels per line leave room for the offset of up to three. They also keep the
    // pitch a multiple of 16 bytes, so every line of a case starts equally far from a 16-byte
    // boundary.
    const int pitch = (scaler.width() + 4) * 4;
    std::vector<uint8_t> whole(static_cast<size_t>(pitch * scaler.height()));
    scaler.scale(frame.data(), whole.data(), pitch);
    const int first = scaler.height() / 3, end = first + 2 * c.scale + 3;
    for (const Scaler::Span& span : spans) {
      // The 0xA5 filling shows any write outside the span. It cannot be mistaken for a scaled
      // pixel, whose alpha is 0xFF.
      std::vector<uint8_t> part(static_cast<size_t>(pitch * (end - first) + 64), 0xA5);
      const auto offset = static_cast<size_t>(c.offset_pixels * 4);
      scaler.scale_spans(frame.data(), part.data() + offset, pitch, first, end, &span, 1);
      for (int y = first; y < end; ++y) {
        for (int x = 0; x < scaler.width(); ++x) {
          // Spans count frame dots, so their ends are multiplied by the scale: dots 5 to 22 at
          // scale 3 are pixels 15 up to 66.
          const bool inside = x >= span.from_dot * c.scale && x < span.to_dot * c.scale;
          const uint8_t* got = &part[static_cast<size_t>((y - first) * pitch + x * 4) + offset];
          const uint8_t* want = &whole[static_cast<size_t>(y * pitch + x * 4)];
          const uint8_t untouched[4] = {0xA5, 0xA5, 0xA5, 0xA5};
          ASSERT_EQ(std::memcmp(got, inside ? want : untouched, 4), 0)
              << "scale " << c.scale << (c.four_by_three ? " 4:3" : " 1:1") << ", dots "
              << span.from_dot << ".." << span.to_dot << ", pixel " << x << "," << y;
        }
      }
    }
  }
}

#if defined(PORUTANGA_HAVE_PNG)

// Reads a file with libpng's simplified interface into tightly packed RGBA bytes. On failure it
// returns an empty vector and leaves `width` and `height` alone, so comparing the result with the
// expected pixels fails by itself.
std::vector<uint8_t> read_png(const std::string& path, int& width, int& height) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
  // The format is set after the header is read and before the size is computed, since
  // `PNG_IMAGE_SIZE` depends on it. It makes libpng convert whatever layout the file uses to four
  // bytes per pixel.
  image.format = PNG_FORMAT_RGBA;
  std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return {};
  width = static_cast<int>(image.width);
  height = static_cast<int>(image.height);
  return pixels;
}

TEST(WritePng, ThePictureReadsBackDotForDot) {
  Panel panel;
  panel.fill_cell_graphics(1, 1, 5);
  panel.put_double(10, 10, 0x3B60);
  panel.put_attr(10, 10, 0x41);
  panel.put_attr(11, 10, 0x41);
  std::vector<uint8_t> rgba(kFrameBytes);
  render_frame(panel, rgba.data());
  auto path = porutanga_test::scratch_path("render_test.png").string();
  auto written = write_png(path, rgba.data(), kFrameWidth, kFrameHeight);
  ASSERT_TRUE(written) << written.error().message;
  int width = 0, height = 0;
  // This call also fills `width` and `height`, so it has to come before the two checks on them.
  EXPECT_EQ(read_png(path, width, height), rgba);
  EXPECT_EQ(width, kFrameWidth);
  EXPECT_EQ(height, kFrameHeight);
  std::filesystem::remove(path);
}

TEST(WritePng, KeepsTransparencyWhenThereIsSome) {
  // Four pixels with alpha 255, 0, 128 and 255. The fully transparent one keeps its colour 4, 5,
  // 6, so the writer may neither drop the alpha channel nor multiply the colours by it.
  const std::vector<uint8_t> rgba = {1, 2, 3, 255, 4, 5, 6, 0, 7, 8, 9, 128, 10, 11, 12, 255};
  auto path = porutanga_test::scratch_path("alpha_test.png").string();
  auto written = write_png(path, rgba.data(), 2, 2);
  ASSERT_TRUE(written) << written.error().message;
  int width = 0, height = 0;
  EXPECT_EQ(read_png(path, width, height), rgba);
  std::filesystem::remove(path);
}

TEST(WritePng, FailureLeavesNoFileAndSaysWhy) {
  auto dir = porutanga_test::scratch_path("no_such_dir");
  // Removing the directory first makes sure that an earlier run cannot have left it behind, so
  // that opening the file fails for want of a parent. The writer must report this with the file's
  // name in the message and not create the directory.
  std::filesystem::remove_all(dir);
  std::vector<uint8_t> rgba(kFrameBytes, 0xFF);
  auto written = write_png((dir / "x.png").string(), rgba.data(), kFrameWidth, kFrameHeight);
  ASSERT_FALSE(written.ok());
  EXPECT_NE(written.error().message.find("x.png"), std::string::npos) << written.error().message;
  EXPECT_FALSE(std::filesystem::exists(dir));
}

#endif

}  // namespace
}  // namespace host
