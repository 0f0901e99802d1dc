#include "host/render/picture.hpp"

#include <algorithm>
#include <cstring>

namespace host {

namespace {

constexpr int kColourPlanes = 3;
constexpr int kLineBytes = pc98::kGraphicsWidth / 8;  // one byte: one cell's width
constexpr int kCellLines = kFrameHeight / pc98::kTextRows;
constexpr int kCellDots = kFrameWidth / pc98::kTextColumns;
constexpr size_t kBandBytes = static_cast<size_t>(kLineBytes) * kCellLines;
constexpr size_t kFrameLineBytes = static_cast<size_t>(kFrameWidth) * kFrameBytesPerPixel;
constexpr uint8_t kCursorHere = 1;
constexpr uint8_t kBlinkHidden = 2;
// Cells this close together in a row are drawn as one run.
constexpr int kRunGap = 2;

}  // namespace

void LivePicture::read_text(const pc98::Panel& panel) {
  const uint8_t* chars = panel.text_chars();
  const uint8_t* attrs = panel.text_attrs();
  const uint64_t frames = panel.frames();
  const bool blink_on = pc98::blink_visible(frames);
  const pc98::Cursor cursor = panel.cursor();
  const bool cursor_on = cursor.shown && cursor_lit(frames);
  for (int cell = 0; cell < kCells; ++cell) {
    const auto at = static_cast<size_t>(2 * cell);
    CellText& text = now_[static_cast<size_t>(cell)];
    text.byte0 = chars[at];
    text.byte1 = chars[at + 1];
    text.attr = attrs[at];
    text.state = 0;
    if (cursor_on && cell == cursor.row * pc98::kTextColumns + cursor.column) {
      text.state |= kCursorHere;
    }
    if (!blink_on && (text.attr & (pc98::kAttrBlink | pc98::kAttrShown)) ==
                         (pc98::kAttrBlink | pc98::kAttrShown)) {
      text.state |= kBlinkHidden;
    }
  }
}

bool LivePicture::same_text(const CellText& now, const CellText& before) const {
  if (now == before) return true;
  // Two cells that draw nothing both show the graphics alone.
  auto sets_dots = [](const CellText& t) {
    return cell_sets_dots(t.byte0, t.byte1, t.attr, (t.state & kBlinkHidden) == 0,
                          (t.state & kCursorHere) != 0);
  };
  return !sets_dots(now) && !sets_dots(before);
}

void LivePicture::move(const pc98::GraphicsScroll& scroll) {
  const int first = std::clamp(scroll.first_line, 0, pc98::kGraphicsHeight);
  const int end = std::clamp(scroll.end_line, first, pc98::kGraphicsHeight);
  const int bytes = std::clamp(scroll.bytes, 0, kLineBytes);
  if (first >= end || bytes == 0) return;
  const auto shift = static_cast<size_t>(bytes);
  // The drawn planes and pixels move; what is uncovered is drawn anew.
  for (int p = 0; p < kColourPlanes; ++p) {
    for (int y = first; y < end; ++y) {
      uint8_t* line = &planes_[static_cast<size_t>(p) * pc98::kPlaneBytes +
                               static_cast<size_t>(y) * kLineBytes];
      std::memmove(line, line + shift, kLineBytes - shift);
    }
  }
  const size_t pixel_shift = shift * kCellDots * kFrameBytesPerPixel;
  for (int y = first; y < end; ++y) {
    uint8_t* line = &frame_[static_cast<size_t>(y) * kFrameLineBytes];
    std::memmove(line, line + pixel_shift, kFrameLineBytes - pixel_shift);
  }
  for (int row = 0; row < pc98::kTextRows; ++row) {
    const int top = row * kCellLines, bottom = top + kCellLines;
    if (bottom <= first || top >= end) continue;
    int16_t* source = &source_[static_cast<size_t>(row * pc98::kTextColumns)];
    const bool whole = top >= first && bottom <= end;
    for (int c = 0; c < pc98::kTextColumns; ++c) {
      // A cell only partly moved is drawn again.
      const int from = c + bytes;
      source[c] = whole && from < pc98::kTextColumns ? source[from] : int16_t{-1};
    }
  }
  moves_.push_back(pc98::GraphicsScroll{first, end, bytes});
}

bool LivePicture::cell_differs(const pc98::Panel& panel, int row, int column, int from) const {
  const auto cell = static_cast<size_t>(row * pc98::kTextColumns + column);
  if (from < 0 || from >= pc98::kTextColumns) return true;
  if (!same_text(now_[cell], text_[static_cast<size_t>(row * pc98::kTextColumns + from)])) {
    return true;
  }
  if (!global_.graphics) return false;
  const size_t band = static_cast<size_t>(row) * kBandBytes;
  for (int p = 0; p < kColourPlanes; ++p) {
    const uint8_t* kept = &planes_[static_cast<size_t>(p) * pc98::kPlaneBytes + band];
    const uint8_t* shown = panel.graphics_plane(p) + band;
    for (int line = 0; line < kCellLines; ++line) {
      const auto at = static_cast<size_t>(line * kLineBytes);
      if (kept[at + static_cast<size_t>(from)] != shown[at + static_cast<size_t>(column)])
        return true;
    }
  }
  return false;
}

bool LivePicture::worth_moving(const pc98::Panel& panel, const pc98::GraphicsScroll& scroll) const {
  // Moving costs about a cell's worth for every cell moved, drawing a cell
  // about two: where the scroll changes few cells (long runs of one
  // colour), drawing those where they are beats moving everything.
  const int bytes = std::clamp(scroll.bytes, 0, kLineBytes);
  int moved = 0, drawn_if_moved = 0, drawn_if_not = 0;
  for (int row = 0; row < pc98::kTextRows; ++row) {
    const int top = row * kCellLines, bottom = top + kCellLines;
    const bool touched = bottom > scroll.first_line && top < scroll.end_line;
    const bool whole = top >= scroll.first_line && bottom <= scroll.end_line;
    if (!touched) continue;
    for (int c = 0; c < pc98::kTextColumns; ++c) {
      ++moved;
      drawn_if_moved += !whole || cell_differs(panel, row, c, c + bytes) ? 1 : 0;
      drawn_if_not += cell_differs(panel, row, c, c) ? 1 : 0;
    }
  }
  return moved + 2 * drawn_if_moved < 2 * drawn_if_not;
}

bool LivePicture::update(const pc98::Panel& panel) {
  moves_.clear();
  runs_.clear();
  all_ = false;
  Global global;
  global.graphics = panel.graphics_shown();
  for (int n = 0; n < 8; ++n) global.palette[n] = global.graphics ? panel.palette(n) : 0;
  read_text(panel);

  if (first_ || !(global == global_)) {
    global_ = global;
    planes_.resize(static_cast<size_t>(kColourPlanes) * pc98::kPlaneBytes);
    for (int p = 0; p < kColourPlanes; ++p) {
      std::memcpy(&planes_[static_cast<size_t>(p) * pc98::kPlaneBytes], panel.graphics_plane(p),
                  pc98::kPlaneBytes);
    }
    text_ = now_;
    render_frame(panel, frame_.data(), order_);
    first_ = false;
    all_ = true;
    return true;
  }

  for (int cell = 0; cell < kCells; ++cell) {
    source_[static_cast<size_t>(cell)] = static_cast<int16_t>(cell % pc98::kTextColumns);
  }
  // More scrolls than were kept: the comparison below finds what changed.
  const pc98::FrameScrolls scrolls = panel.frame_scrolls();
  if (scrolls.count == 1 && scrolls_since_choice_++ % kChoiceEvery == 0) {
    // The cave changes slowly: the choice holds for a few scrolls.
    moving_ = worth_moving(panel, scrolls.scroll[0]);
  }
  if (!scrolls.overflowed() && (scrolls.count != 1 || moving_)) {
    for (int i = 0; i < scrolls.count; ++i) move(scrolls.scroll[i]);
  }

  const bool graphics = global.graphics;
  for (int row = 0; row < pc98::kTextRows; ++row) {
    const size_t band = static_cast<size_t>(row) * kBandBytes;
    // Which planes differ over this row at all; most frames none does.
    bool plane_changed[kColourPlanes] = {};
    if (graphics) {
      for (int p = 0; p < kColourPlanes; ++p) {
        const size_t at = static_cast<size_t>(p) * pc98::kPlaneBytes + band;
        plane_changed[p] =
            std::memcmp(&planes_[at], panel.graphics_plane(p) + band, kBandBytes) != 0;
      }
    }
    int run_first = -1, run_end = -1;
    for (int c = 0; c < pc98::kTextColumns; ++c) {
      const auto cell = static_cast<size_t>(row * pc98::kTextColumns + c);
      const int from = source_[cell];
      bool dirty =
          from < 0 ||
          !same_text(now_[cell], text_[static_cast<size_t>(row * pc98::kTextColumns + from)]);
      for (int p = 0; p < kColourPlanes && !dirty; ++p) {
        if (!plane_changed[p]) continue;
        const uint8_t* kept = &planes_[static_cast<size_t>(p) * pc98::kPlaneBytes + band];
        const uint8_t* shown = panel.graphics_plane(p) + band;
        for (int line = 0; line < kCellLines && !dirty; ++line) {
          const auto at = static_cast<size_t>(line * kLineBytes + c);
          dirty = kept[at] != shown[at];
        }
      }
      if (!dirty) continue;
      if (run_first >= 0 && c - run_end <= kRunGap) {
        run_end = c + 1;
        continue;
      }
      if (run_first >= 0) runs_.push_back(Run{row, run_first, run_end});
      run_first = c;
      run_end = c + 1;
    }
    if (run_first >= 0) runs_.push_back(Run{row, run_first, run_end});
    for (int p = 0; p < kColourPlanes; ++p) {
      if (!plane_changed[p]) continue;
      std::memcpy(&planes_[static_cast<size_t>(p) * pc98::kPlaneBytes + band],
                  panel.graphics_plane(p) + band, kBandBytes);
    }
  }
  text_ = now_;
  for (const Run& run : runs_) {
    render_cells(panel, frame_.data(), order_, run.row, run.row + 1, run.first, run.end);
  }
  return !runs_.empty() || !moves_.empty();
}

void LivePicture::scale_changes(const Scaler& scaler, uint8_t* out, int pitch,
                                std::vector<Area>& changed) const {
  const int width = scaler.width();
  if (all_) {
    scaler.scale(frame_.data(), out, pitch);
    changed.push_back(Area{0, 0, width, scaler.height()});
    return;
  }
  auto line = [out, pitch](int y) { return out + static_cast<ptrdiff_t>(y) * pitch; };
  // Output lines that mix moved and unmoved lines of the frame are scaled
  // again, once the frame is all drawn.
  std::vector<Scaler::Lines> edges;
  for (const pc98::GraphicsScroll& scroll : moves_) {
    const Scaler::Lines within = scaler.lines_within(scroll.first_line, scroll.end_line);
    const Scaler::Lines showing = scaler.lines_showing(scroll.first_line, scroll.end_line);
    const auto shift =
        static_cast<size_t>(scroll.bytes * kCellDots * scaler.dot_width()) * sizeof(uint32_t);
    const size_t bytes = static_cast<size_t>(width) * sizeof(uint32_t);
    for (int y = within.first; y < within.end; ++y) {
      std::memmove(line(y), line(y) + shift, bytes - shift);
    }
    if (within.end > within.first) {
      changed.push_back(Area{0, within.first, width, within.end - within.first});
    }
    if (within.end <= within.first) {
      edges.push_back(showing);
    } else {
      edges.push_back(Scaler::Lines{showing.first, within.first});
      edges.push_back(Scaler::Lines{within.end, showing.end});
    }
  }
  const int across = kCellDots * scaler.dot_width();
  // The output lines of each text row, looked up once.
  std::array<Scaler::Lines, pc98::kTextRows> row_lines;
  for (int row = 0; row < pc98::kTextRows; ++row) {
    row_lines[static_cast<size_t>(row)] =
        scaler.lines_showing(row * kCellLines, (row + 1) * kCellLines);
  }
  for (const Run& run : runs_) {
    const Scaler::Lines lines = row_lines[static_cast<size_t>(run.row)];
    if (lines.end <= lines.first) continue;
    scaler.scale_area(frame_.data(), line(lines.first), pitch, lines.first, lines.end,
                      run.first * kCellDots, run.end * kCellDots);
    changed.push_back(Area{run.first * across, lines.first, (run.end - run.first) * across,
                           lines.end - lines.first});
  }
  for (const Scaler::Lines& edge : edges) {
    if (edge.end <= edge.first) continue;
    scaler.scale(frame_.data(), line(edge.first), pitch, edge.first, edge.end);
    changed.push_back(Area{0, edge.first, width, edge.end - edge.first});
  }
}

Scaler::Lines LivePicture::changed_lines() const {
  if (all_) return Scaler::Lines{0, kFrameHeight};
  Scaler::Lines lines{kFrameHeight, 0};
  for (const pc98::GraphicsScroll& scroll : moves_) {
    lines.first = std::min(lines.first, scroll.first_line);
    lines.end = std::max(lines.end, scroll.end_line);
  }
  for (const Run& run : runs_) {
    lines.first = std::min(lines.first, run.row * kCellLines);
    lines.end = std::max(lines.end, (run.row + 1) * kCellLines);
  }
  if (lines.end <= lines.first) return Scaler::Lines{0, 0};
  return lines;
}

}  // namespace host
