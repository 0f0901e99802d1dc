// The screen as a host reads it: a picture of the display at one moment
// (the screen's memory and all that decides how it looks), with what
// changed since the retrace before so that a host that keeps the picture
// need look again only there. A plain value: a host that shows it another
// way (at another blink phase, with a row laid over it) changes a copy.
#pragma once

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>

#include "machine/units.hpp"

namespace pc98 {

struct Cursor {
  int column = 0;
  int row = 0;
  bool shown = true;
};

// A whole-byte scroll of the graphics screen as the graphics ROM did it:
// lines [first_line, end_line) of every plane moved `bytes` bytes (8 dots
// each) to the left, the bytes uncovered at the right set anew. A host that
// keeps the picture can move what it shows the same way and draw only what
// then differs.
struct GraphicsScroll {
  int first_line = 0;
  int end_line = 0;
  int bytes = 0;
};

// The scrolls of one frame, in the order they happened. More than kMax of
// them are not kept: `count` is then kMax + 1 and the host is to compare
// the planes as they are.
struct FrameScrolls {
  static constexpr int kMax = 4;
  int count = 0;
  GraphicsScroll scroll[kMax];
  bool overflowed() const { return count > kMax; }
};

// The screen's memory written since the retrace before: the text rows
// (characters or attributes) and the graphics lines (any plane) that a
// write touched. A host that keeps the picture need look again only there;
// a write that left the bytes as they were may count or not.
struct ScreenWrites {
  std::bitset<kTextRows> text_rows;
  std::bitset<kGraphicsHeight> graphics_lines;
  // What a host is to take when nothing tells it more.
  static ScreenWrites everything() {
    ScreenWrites all;
    all.text_rows.set();
    all.graphics_lines.set();
    return all;
  }
};

struct Screen {
  // Text VRAM: characters at A000h and attributes at A200h, kTextBytes each.
  const uint8_t* chars = nullptr;
  const uint8_t* attrs = nullptr;
  // Graphics planes: 0 blue (A800h), 1 red (B000h), 2 green (B800h),
  // 3 intensity (E000h); kPlaneBytes each, 80 bytes a line, MSB leftmost.
  std::array<const uint8_t*, kGraphicsPlanes> planes{};
  // The colour number (0..7, bit 0 blue, 1 red, 2 green) that dots of each
  // palette number are shown in.
  std::array<uint8_t, kPaletteNumbers> palette{};
  bool graphics_shown = true;
  Cursor cursor;
  uint64_t frames = 0;   // retraces since power-on: the blink's phase
  FrameScrolls scrolls;  // the graphics' scrolls since the retrace before
  ScreenWrites writes = ScreenWrites::everything();  // and the memory written

  const uint8_t* plane(int p) const { return planes[static_cast<size_t>(p)]; }
  uint8_t colour(int number) const { return palette[static_cast<size_t>(number)]; }
};

// The screen gathered from anything that answers as the machine does (its
// text VRAM, planes, palette, cursor, frames, scrolls and writes): the
// machine itself, or a test's stand-in for it, by the same steps.
template <class Source>
Screen screen_of(const Source& source) {
  Screen screen;
  screen.chars = source.text_chars();
  screen.attrs = source.text_attrs();
  for (int p = 0; p < kGraphicsPlanes; ++p)
    screen.planes[static_cast<size_t>(p)] = source.graphics_plane(p);
  for (int n = 0; n < kPaletteNumbers; ++n)
    screen.palette[static_cast<size_t>(n)] = source.palette(n);
  screen.graphics_shown = source.graphics_shown();
  screen.cursor = source.cursor();
  screen.frames = source.frames();
  screen.scrolls = source.frame_scrolls();
  screen.writes = source.frame_writes();
  return screen;
}

}  // namespace pc98
