// What the window lays over the bottom text row of the machine's picture
// (row 24: blank on the title screen and in play, the function-key line on
// the boss screen): a line of help in the middle, a short note at the
// right (the volume), as text cells drawn with the machine's own font in
// reverse yellow. The picture is drawn from the screen this gives, so the
// row is kept and redrawn like any other; screenshots, dumps, recordings
// and the machine itself never see it.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "machine/host.hpp"

namespace host {

class Overlay {
 public:
  static constexpr int kRow = pc98::kTextRows - 1;

  // What the row shows from now on; empty texts show nothing there. Text
  // that code page 932 cannot hold, or too long for the row, is cut.
  void set(std::string_view middle, std::string_view right);
  bool showing() const { return !middle_.empty() || !right_.empty(); }

  // The machine's screen with the row laid over it, for one retrace: the
  // row counts as written when what lies over it changed since the last.
  // The text it shows is the overlay's until the next call.
  pc98::Screen over(pc98::Screen screen);

 private:
  // The row's cells: two bytes a cell as text VRAM holds them, and their
  // attributes.
  using Row = std::array<uint8_t, 2 * pc98::kTextColumns>;

  // Lays `text` in cells before `end_column`, centred or ending there;
  // gives its first column.
  int lay(std::string_view text, int end_column, bool centred);

  std::string middle_, right_;
  Row row_chars_{}, row_attrs_{};
  bool changed_ = false;
  std::array<uint8_t, pc98::kTextBytes> chars_{}, attrs_{};
};

}  // namespace host
