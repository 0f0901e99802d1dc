// The screen as terminal cells, kept from frame to frame and composed again
// only where what a cell shows may have changed.
//
// A row is composed again when its text or the graphics under it changed;
// of its graphics cells only those whose dots changed are worked out again.
// From one frame to the next only the rows the machine says were written
// are compared with what was seen before. The dots seen are kept, and each
// graphics cell is used only for the dots it was worked out from (under the
// same palette); the graphics' scroll moves the kept cells of the rows
// wholly inside it as the screen's moved, and their kept dots are compared
// where they moved to, so that only the cells then differing are worked
// out; a row whose graphics cells then come out as
// they were is not composed again. The result is always compose()'s.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <vector>

#include "host/render/screen_writes.hpp"
#include "host/terminal/compose.hpp"

namespace host::term {

using Rows = std::bitset<kRows>;

class LiveCells {
 public:
  explicit LiveCells(bool ambiguous_wide);

  // Brings cells() to the picture of `screen`; returns the rows that may
  // differ from before (none: nothing on the screen changed). The first
  // call composes every row.
  Rows update(const Screen& screen);
  const Cells& cells() const { return cells_; }
  // Retrace `frame` is not to be seen: what it wrote is looked at with the
  // next update. A retrace neither seen nor passed makes that update
  // compare everything.
  void pass(uint64_t frame, const pc98::ScreenWrites& writes);

 private:
  void move_with(const pc98::GraphicsScroll& scroll, const Rows& rows);
  bool update_graphics(const Screen& screen, int row);
  // Whether the graphics cells of `row` are those it had before this update.
  bool same_graphics(int row) const;

  bool ambiguous_wide_;
  bool fresh_ = true;  // nothing composed yet

  // What the last update saw.
  std::vector<uint8_t> text_;    // characters, then attributes
  std::vector<uint8_t> planes_;  // plane after plane
  // How many bytes right of where they are on the screen the dots seen of
  // each row stand, as the scroll moved them in this update.
  std::array<size_t, kRows> moved_{};
  std::array<uint8_t, kColours> palette_{};
  bool graphics_shown_ = false;
  bool blink_hidden_ = false;
  WritesSinceDrawn writes_;

  // Each cell's graphics, as worked out from its dots in `planes_` where
  // `known_`.
  std::vector<GraphicsCell> graphics_;
  std::vector<GraphicsCell> before_;  // of the rows written, before this update
  std::vector<uint8_t> known_;
  Cells cells_{};
};

}  // namespace host::term
