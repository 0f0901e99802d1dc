#include "host/terminal/live_cells.hpp"

#include <algorithm>
#include <cstring>

namespace host::term {

namespace {

constexpr size_t kLineBytes = pc98::kGraphicsWidth / 8;
constexpr size_t kRowDotBytes = kLineBytes * kCellDotsHigh;  // one plane's bytes of a row
constexpr size_t kPlane = pc98::kPlaneBytes;
constexpr size_t kRowTextBytes = 2 * kColumns;  // one text plane's bytes of a row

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
      // A moved row's last line is compared up to a line further on.
      planes_(kColourPlanes * static_cast<size_t>(pc98::kPlaneBytes) + kLineBytes),
      graphics_(kCells),
      before_(kCells),
      known_(kCells, 0) {}

Rows LiveCells::update(const Screen& screen) {
  constexpr size_t kText = pc98::kTextBytes;
  const bool blink_hidden = !pc98::blink_visible(screen.frames);
  // The palette and the graphics' switch change every graphics cell.
  const bool all = fresh_ || palette_ != screen.palette || graphics_shown_ != screen.graphics_shown;
  if (all) known_.assign(kCells, 0);
  pc98::ScreenWrites writes = writes_.take(screen.frames, screen.writes);
  if (all) writes = pc98::ScreenWrites::everything();

  Rows text;
  Rows graphics;  // rows whose dots were written
  for (int row = 0; row < kRows; ++row) {
    if (writes.text_rows[static_cast<size_t>(row)]) {
      const size_t at = static_cast<size_t>(row) * kRowTextBytes;
      const bool chars = keep(&text_[at], screen.chars + at, kRowTextBytes);
      const bool attrs = keep(&text_[kText + at], screen.attrs + at, kRowTextBytes);
      text[static_cast<size_t>(row)] = chars || attrs;
    }
    for (size_t y = 0; y < kCellDotsHigh; ++y) {
      if (writes.graphics_lines[static_cast<size_t>(row) * kCellDotsHigh + y]) {
        graphics.set(static_cast<size_t>(row));
      }
    }
  }
  // A row's graphics cells may come out as they were, however its dots
  // moved or changed (a blank row scrolled): it is then not composed again.
  for (int row = 0; row < kRows; ++row) {
    if (!graphics[static_cast<size_t>(row)]) continue;
    const auto first = graphics_.begin() + static_cast<std::ptrdiff_t>(cell(row, 0));
    std::copy(first, first + kColumns, before_.begin() + static_cast<std::ptrdiff_t>(cell(row, 0)));
  }
  if (!all && !screen.scrolls.overflowed()) {
    for (int i = 0; i < screen.scrolls.count; ++i) move_with(screen.scrolls.scroll[i], graphics);
  }
  Rows dots;
  for (int row = 0; row < kRows; ++row) {
    if (graphics[static_cast<size_t>(row)] && update_graphics(screen, row) && !same_graphics(row)) {
      dots.set(static_cast<size_t>(row));
    }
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
  return changed;
}

bool LiveCells::same_graphics(int row) const {
  const size_t first = cell(row, 0);
  for (size_t i = first; i < first + kColumns; ++i) {
    if (!(graphics_[i].cell == before_[i].cell) || graphics_[i].under != before_[i].under) {
      return false;
    }
  }
  return true;
}

void LiveCells::pass(uint64_t frame, const pc98::ScreenWrites& writes) {
  writes_.pass(frame, writes);
}

// The rows of `rows` wholly inside the scroll: the cells worked out there
// move left as the screen's dots did, and the dots seen are to be compared
// so many bytes further right (update_graphics); the cells at the right,
// whose dots are new, are not known.
void LiveCells::move_with(const pc98::GraphicsScroll& scroll, const Rows& rows) {
  const int cells = scroll.bytes;
  if (cells <= 0 || cells >= kColumns) return;
  const auto shift = static_cast<size_t>(cells);
  for (int row = 0; row < kRows; ++row) {
    if (!rows[static_cast<size_t>(row)] || row * kCellDotsHigh < scroll.first_line ||
        (row + 1) * kCellDotsHigh > scroll.end_line) {
      continue;
    }
    // The dots seen stay where they are, compared further right.
    size_t& moved = moved_[static_cast<size_t>(row)];
    moved = std::min(moved + shift, kLineBytes);
    const auto begin = static_cast<std::ptrdiff_t>(cell(row, 0));
    const auto end = begin + kColumns;
    std::move(graphics_.begin() + begin + cells, graphics_.begin() + end,
              graphics_.begin() + begin);
    std::move(known_.begin() + begin + cells, known_.begin() + end, known_.begin() + begin);
    std::fill(known_.begin() + end - cells, known_.begin() + end, 0);
  }
}

// The graphics cells of `row` whose dots are not those seen before (or not
// known), worked out again; whether there were any.
bool LiveCells::update_graphics(const Screen& screen, int row) {
  const size_t from = static_cast<size_t>(row) * kRowDotBytes;
  // The dots seen of the columns still on the screen, so many bytes right
  // of them when the row moved.
  const size_t shift = moved_[static_cast<size_t>(row)];
  // A byte a column, eight columns to a word: the changed dots of each
  // column's 16 lines in three planes gathered a word at a time. The
  // columns past the moved ones are compared with whatever lies there:
  // they are not known anyway.
  constexpr size_t kWords = kLineBytes / sizeof(uint64_t);
  static_assert(kWords * sizeof(uint64_t) == kLineBytes);
  std::array<uint64_t, kWords> differ{};
  for (size_t p = 0; p < kColourPlanes; ++p) {
    const uint8_t* now = screen.planes[p] + from;
    const uint8_t* seen = &planes_[p * kPlane + from + shift];
    for (size_t at = 0; at < kRowDotBytes; at += kLineBytes) {
      for (size_t w = 0; w < kWords; ++w) {
        uint64_t a;
        uint64_t b;
        std::memcpy(&a, now + at + w * sizeof a, sizeof a);
        std::memcpy(&b, seen + at + w * sizeof b, sizeof b);
        differ[w] |= a ^ b;
      }
    }
  }
  std::array<uint8_t, kColumns> changed;
  std::memcpy(changed.data(), differ.data(), sizeof changed);
  bool any = false;
  for (int column = 0; column < kColumns; ++column) {
    const size_t i = cell(row, column);
    // The columns moved in at the right are not known.
    if (changed[static_cast<size_t>(column)] == 0 && known_[i] != 0) continue;
    graphics_[i] = graphics_of(screen, cell_planes(screen, row, column), ambiguous_wide_);
    known_[i] = 1;
    any = true;
  }
  if (any || shift != 0) {
    for (size_t p = 0; p < kColourPlanes; ++p) {
      std::memcpy(&planes_[p * kPlane + from], screen.planes[p] + from, kRowDotBytes);
    }
    moved_[static_cast<size_t>(row)] = 0;
  }
  return any;
}

}  // namespace host::term
