#include "host/terminal/live_cells.hpp"

#include <algorithm>
#include <cstring>

namespace host::term {

namespace {

constexpr size_t kLineBytes = pc98::kGraphicsWidth / 8;
constexpr size_t kRowDotBytes = kLineBytes * kCellDotsHigh;  // one plane's bytes of a row
constexpr size_t kRowTextBytes = 2 * kColumns;               // one text plane's bytes of a row

size_t cell(int row, int column) { return static_cast<size_t>(row * kColumns + column); }

// Compares `now` with `kept` and keeps it; whether they differed.
bool keep(uint8_t* kept, const uint8_t* now, size_t size) {
  if (std::memcmp(kept, now, size) == 0) return false;
  std::memcpy(kept, now, size);
  return true;
}

}  // namespace

LiveCells::LiveCells(bool ambiguous_wide)
    : ambiguous_wide_(ambiguous_wide),
      text_(2 * static_cast<size_t>(pc98::kTextBytes)),
      planes_(kColourPlanes * static_cast<size_t>(pc98::kPlaneBytes)),
      graphics_(kCells),
      dots_(kCells),
      known_(kCells, 0) {}

Rows LiveCells::update(const Screen& screen) {
  constexpr size_t kText = pc98::kTextBytes;
  constexpr size_t kPlane = pc98::kPlaneBytes;
  const bool blink_hidden = !pc98::blink_visible(screen.frames);
  // The palette and the graphics' switch change every graphics cell.
  const bool all = fresh_ || palette_ != screen.palette || graphics_shown_ != screen.graphics_shown;
  if (all) known_.assign(kCells, 0);
  // What the machine says was written counts only from the frame just
  // seen; after frames not seen (the game paused) everything is compared.
  const bool told = !all && screen.frames == frames_ + 1;
  const pc98::ScreenWrites writes = told ? screen.writes : pc98::ScreenWrites::everything();

  Rows text;
  Rows dots;
  for (int row = 0; row < kRows; ++row) {
    if (writes.text_rows[static_cast<size_t>(row)]) {
      const size_t at = static_cast<size_t>(row) * kRowTextBytes;
      const bool chars = keep(&text_[at], screen.chars + at, kRowTextBytes);
      const bool attrs = keep(&text_[kText + at], screen.attrs + at, kRowTextBytes);
      text[static_cast<size_t>(row)] = chars || attrs;
    }
    bool written = false;
    for (size_t y = 0; y < kCellDotsHigh; ++y) {
      written = written || writes.graphics_lines[static_cast<size_t>(row) * kCellDotsHigh + y];
    }
    if (!written) continue;
    bool moved = false;
    for (size_t p = 0; p < kColourPlanes; ++p) {
      const size_t from = static_cast<size_t>(row) * kRowDotBytes;
      moved = keep(&planes_[p * kPlane + from], screen.planes[p] + from, kRowDotBytes) || moved;
    }
    dots[static_cast<size_t>(row)] = moved;
  }
  if (all) dots.set();
  if (!all && !screen.scrolls.overflowed()) {
    for (int i = 0; i < screen.scrolls.count; ++i) move_with(screen.scrolls.scroll[i], dots);
  }
  for (int row = 0; row < kRows; ++row) {
    if (dots[static_cast<size_t>(row)]) update_graphics(screen, row);
  }

  Rows changed = text | dots;
  if (all || blink_hidden != blink_hidden_) changed.set();
  for (int row = 0; row < kRows; ++row) {
    if (!changed[static_cast<size_t>(row)]) continue;
    compose_row(screen, row, &graphics_[cell(row, 0)], ambiguous_wide_, &cells_[cell(row, 0)]);
  }
  fresh_ = false;
  palette_ = screen.palette;
  graphics_shown_ = screen.graphics_shown;
  blink_hidden_ = blink_hidden;
  frames_ = screen.frames;
  return changed;
}

// The rows of `rows` wholly inside the scroll: their kept cells move left
// with their dots; those at the right, whose dots are new, are not known.
void LiveCells::move_with(const pc98::GraphicsScroll& scroll, const Rows& rows) {
  const int cells = scroll.bytes;
  if (cells <= 0 || cells >= kColumns) return;
  for (int row = 0; row < kRows; ++row) {
    if (!rows[static_cast<size_t>(row)] || row * kCellDotsHigh < scroll.first_line ||
        (row + 1) * kCellDotsHigh > scroll.end_line) {
      continue;
    }
    const auto first = static_cast<std::ptrdiff_t>(cell(row, 0));
    const auto end = first + kColumns;
    std::move(dots_.begin() + first + cells, dots_.begin() + end, dots_.begin() + first);
    std::move(graphics_.begin() + first + cells, graphics_.begin() + end,
              graphics_.begin() + first);
    std::move(known_.begin() + first + cells, known_.begin() + end, known_.begin() + first);
    std::fill(known_.begin() + end - cells, known_.begin() + end, 0);
  }
}

// The graphics cells of `row` whose dots are not those they were worked
// out from, worked out again.
void LiveCells::update_graphics(const Screen& screen, int row) {
  for (int column = 0; column < kColumns; ++column) {
    Dots now;
    for (size_t p = 0; p < kColourPlanes; ++p) {
      const uint8_t* from = screen.planes[p] +
                            static_cast<size_t>(row * kCellDotsHigh) * kLineBytes +
                            static_cast<size_t>(column);
      for (size_t y = 0; y < kCellDotsHigh; ++y) now[p * kCellDotsHigh + y] = from[y * kLineBytes];
    }
    const size_t i = cell(row, column);
    if (known_[i] != 0 && dots_[i] == now) continue;
    graphics_[i] = graphics_of(screen, row, column, ambiguous_wide_);
    dots_[i] = now;
    known_[i] = 1;
  }
}

}  // namespace host::term
