#include "host/render/picture.hpp"

#include <algorithm>
#include <bit>
#include <bitset>
#include <cstring>
#include <tuple>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace host {

namespace {

constexpr int kLineBytes = pc98::kGraphicsWidth / 8;  // one byte: one cell's width
constexpr int kCellLines = kRowLines;
constexpr int kCellDots = kFrameWidth / pc98::kTextColumns;
constexpr size_t kBandBytes = static_cast<size_t>(kLineBytes) * kCellLines;
constexpr size_t kFrameLineBytes = static_cast<size_t>(kFrameWidth) * kFrameBytesPerPixel;
constexpr uint8_t kCursorHere = 1;
constexpr uint8_t kBlinkHidden = 2;
// The graphics lines of one text row, as bits of ScreenWrites.
const std::bitset<pc98::kGraphicsHeight> kCellLineBits{(1u << kCellLines) - 1};
// Past the planes as drawn, room for the last loads of a compare with what
// is drawn a few columns to the right.
constexpr size_t kPlanesSlack = kLineBytes;

// The bands of the colour planes over one text row: as drawn and as shown.
struct Bands {
  const uint8_t* kept[pc98::kGraphicsPlanes];
  const uint8_t* shown[pc98::kGraphicsPlanes];
  int count = 0;
  void add(const uint8_t* k, const uint8_t* v) {
    kept[count] = k;
    shown[count] = v;
    ++count;
  }
};

// Calls mark(line, first, bits) for each line of a text row and each 16
// of its columns from `first`, bit i of `bits` set where column first + i
// of any of the bands as drawn, `shift` columns to the right, differs
// from the band shown in that line. The last `shift` columns, to which
// nothing drawn comes, are the caller's. Each band drawn has kPlanesSlack
// bytes readable past it.
template <class Mark>
void each_difference(const Bands& bands, int shift, Mark mark) {
  constexpr int kChunk = 16;
  constexpr int kChunks = kLineBytes / kChunk;
  static_assert(kLineBytes % kChunk == 0);
  const auto from = static_cast<size_t>(shift);
  uint32_t differ[kCellLines][kChunks] = {};
  for (int b = 0; b < bands.count; ++b) {
    for (int line = 0; line < kCellLines; ++line) {
      const uint8_t* k = bands.kept[b] + static_cast<size_t>(line * kLineBytes) + from;
      const uint8_t* v = bands.shown[b] + static_cast<size_t>(line * kLineBytes);
      for (int chunk = 0; chunk < kChunks; ++chunk) {
#if defined(__SSE2__)
        // A byte mask of the bytes that differ, sixteen at a time.
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(k + chunk * kChunk));
        const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(v + chunk * kChunk));
        differ[line][chunk] |= ~static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, y)));
#else
        for (int i = 0; i < kChunk; ++i) {
          if (k[chunk * kChunk + i] != v[chunk * kChunk + i]) differ[line][chunk] |= 1u << i;
        }
#endif
      }
    }
  }
  // Past the band shown, what is drawn further right is not compared.
  const int end = kLineBytes - shift;
  for (int line = 0; line < kCellLines; ++line) {
    for (int chunk = 0; chunk < kChunks; ++chunk) {
      uint32_t bits = differ[line][chunk] & 0xFFFFu;
      const int past = (chunk + 1) * kChunk - end;
      if (past > 0) bits &= past >= kChunk ? 0u : (1u << (kChunk - past)) - 1;
      if (bits != 0) mark(line, chunk * kChunk, bits);
    }
  }
}

// Marks, in each line of a text row, the columns at which the bands
// differ (each_difference, not shifted).
void mark_differing(const Bands& bands, LineColumns& marked) {
  each_difference(bands, 0, [&marked](int line, int first, uint32_t bits) {
    marked.line[line].add16(first, bits);
  });
}

// The columns at which the bands differ in any line, `shift` columns to
// the right; and the last `shift` columns.
Columns differing_columns(const Bands& bands, int shift) {
  Columns columns;
  shift = std::clamp(shift, 0, kLineBytes);
  columns.from(kLineBytes - shift);
  if (shift == kLineBytes) return columns;
  uint32_t differ[kLineBytes / 16] = {};
  each_difference(bands, shift,
                  [&differ](int, int first, uint32_t bits) { differ[first / 16] |= bits; });
  for (int chunk = 0; chunk < kLineBytes / 16; ++chunk) columns.add16(chunk * 16, differ[chunk]);
  return columns;
}

}  // namespace

uint32_t LivePicture::read_text(const pc98::Screen& screen, bool all,
                                const pc98::ScreenWrites& writes) {
  const uint8_t* chars = screen.chars;
  const uint8_t* attrs = screen.attrs;
  const uint64_t frames = screen.frames;
  const Phase phase{pc98::blink_visible(frames), screen.cursor.shown && cursor_lit(frames)
                                                     ? screen.cursor
                                                     : pc98::Cursor{0, 0, false}};
  const bool cursor_moved =
      !(phase.cursor.shown == phase_.cursor.shown && phase.cursor.row == phase_.cursor.row &&
        phase.cursor.column == phase_.cursor.column);
  auto cursor_row = [](const pc98::Cursor& c) {
    return c.shown && c.row >= 0 && c.row < pc98::kTextRows ? 1u << c.row : 0u;
  };
  // Rows read again: those whose bytes changed, the cursor's, and at a
  // change of the blink phase those with something blinking.
  uint32_t rows = 0;
  if (cursor_moved) rows |= cursor_row(phase.cursor) | cursor_row(phase_.cursor);
  constexpr size_t kRowBytes = 2 * pc98::kTextColumns;
  for (int row = 0; row < pc98::kTextRows; ++row) {
    const size_t at = static_cast<size_t>(row) * kRowBytes;
    // A row nothing wrote to holds what it held.
    const bool bytes_changed = writes.text_rows[static_cast<size_t>(row)] &&
                               (std::memcmp(&chars_[at], chars + at, kRowBytes) != 0 ||
                                std::memcmp(&attrs_[at], attrs + at, kRowBytes) != 0);
    if (all || bytes_changed ||
        (phase.blink_on != phase_.blink_on && blinks_[static_cast<size_t>(row)])) {
      rows |= 1u << row;
    }
  }
  phase_ = phase;
  for (int row = 0; row < pc98::kTextRows; ++row) {
    if ((rows & (1u << row)) == 0) continue;
    const size_t at = static_cast<size_t>(row) * kRowBytes;
    std::memcpy(&chars_[at], chars + at, kRowBytes);
    std::memcpy(&attrs_[at], attrs + at, kRowBytes);
    bool blinks = false;
    for (int column = 0; column < pc98::kTextColumns; ++column) {
      const int cell = row * pc98::kTextColumns + column;
      const auto byte = static_cast<size_t>(2 * cell);
      CellText& text = now_[static_cast<size_t>(cell)];
      text.byte0 = chars[byte];
      text.byte1 = chars[byte + 1];
      text.attr = attrs[byte];
      text.state = 0;
      if (phase.cursor.shown && row == phase.cursor.row && column == phase.cursor.column) {
        text.state |= kCursorHere;
      }
      const bool blinking = attr_blinks(text.attr);
      blinks = blinks || blinking;
      if (!phase.blink_on && blinking) text.state |= kBlinkHidden;
    }
    blinks_[static_cast<size_t>(row)] = blinks;
  }
  return rows;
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

uint32_t LivePicture::move(const pc98::GraphicsScroll& scroll) {
  const int first = std::clamp(scroll.first_line, 0, pc98::kGraphicsHeight);
  const int end = std::clamp(scroll.end_line, first, pc98::kGraphicsHeight);
  const int bytes = std::clamp(scroll.bytes, 0, kLineBytes);
  if (first >= end || bytes == 0) return 0;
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
  uint32_t rows = 0;
  for (int row = 0; row < pc98::kTextRows; ++row) {
    const int top = row * kCellLines, bottom = top + kCellLines;
    if (bottom <= first || top >= end) continue;
    rows |= 1u << row;
    int16_t* source = &source_[static_cast<size_t>(row * pc98::kTextColumns)];
    const bool whole = top >= first && bottom <= end;
    for (int c = 0; c < pc98::kTextColumns; ++c) {
      // A cell only partly moved is drawn again.
      const int from = c + bytes;
      source[c] = whole && from < pc98::kTextColumns ? source[from] : int16_t{-1};
    }
  }
  moves_.push_back(pc98::GraphicsScroll{first, end, bytes});
  return rows;
}

bool LivePicture::worth_moving(const pc98::Screen& screen,
                               const pc98::GraphicsScroll& scroll) const {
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
    // The cells that differ from what is drawn where they are, and from
    // what is drawn `bytes` columns to their right.
    Columns if_not, if_moved;
    if (!whole) if_moved = Columns::all();
    const auto first = static_cast<size_t>(row * pc98::kTextColumns);
    for (int c = 0; c < pc98::kTextColumns; ++c) {
      const CellText& now = now_[first + static_cast<size_t>(c)];
      if (!same_text(now, text_[first + static_cast<size_t>(c)])) if_not.set(c);
      const int from = c + bytes;
      if (from >= pc98::kTextColumns || !same_text(now, text_[first + static_cast<size_t>(from)])) {
        if_moved.set(c);
      }
    }
    if (global_.graphics) {
      const size_t band = static_cast<size_t>(row) * kBandBytes;
      Bands bands;
      for (int p = 0; p < kColourPlanes; ++p) {
        bands.add(&planes_[static_cast<size_t>(p) * pc98::kPlaneBytes + band],
                  screen.plane(p) + band);
      }
      if_not |= differing_columns(bands, 0);
      if (whole) if_moved |= differing_columns(bands, bytes);
    }
    moved += pc98::kTextColumns;
    drawn_if_moved += if_moved.count();
    drawn_if_not += if_not.count();
  }
  return moved + 2 * drawn_if_moved < 2 * drawn_if_not;
}

void LivePicture::unseen(const pc98::Screen& screen) { writes_.pass(screen.frames, screen.writes); }

LivePicture::Global LivePicture::global_of(const pc98::Screen& screen) {
  Global global;
  global.graphics = screen.graphics_shown;
  for (int n = 0; n < 8; ++n) global.palette[n] = global.graphics ? screen.colour(n) : 0;
  return global;
}

bool LivePicture::update(const pc98::Screen& screen) {
  moves_.clear();
  pieces_.clear();
  runs_.clear();
  all_ = false;
  const Global global = global_of(screen);
  const bool whole = first_ || !(global == global_);
  // The text rows whose cells may have changed since the last update.
  // What the machine wrote since the retrace before, when this is the
  // retrace after the last update; else anything may have changed.
  pc98::ScreenWrites writes = writes_.take(screen.frames, screen.writes);
  if (whole) writes = pc98::ScreenWrites::everything();
  const uint32_t text_rows = read_text(screen, whole, writes);
  if (whole) {
    draw_whole(screen, global);
    return true;
  }
  const uint32_t moved_rows = follow_scrolls(screen);
  for (int row = 0; row < pc98::kTextRows; ++row) {
    const uint32_t bit = 1u << row;
    update_row(screen, row, writes, (moved_rows & bit) != 0, (text_rows & bit) != 0);
  }
  // The pieces of a row over the same lines together, for one pass down
  // them when scaled and one area to show.
  std::sort(pieces_.begin(), pieces_.end(), [](const CellRun& a, const CellRun& b) {
    return std::tie(a.row, a.top, a.bottom, a.first) < std::tie(b.row, b.top, b.bottom, b.first);
  });
  add_runs(pieces_, runs_);
  for (const CellRun& piece : pieces_) {
    render_cell_lines(screen, frame_.data(), order_, piece.row, piece.top, piece.bottom,
                      piece.first, piece.end);
  }
  return !runs_.empty() || !moves_.empty();
}

void LivePicture::draw_whole(const pc98::Screen& screen, const Global& global) {
  global_ = global;
  planes_.resize(static_cast<size_t>(kColourPlanes) * pc98::kPlaneBytes + kPlanesSlack);
  for (int p = 0; p < kColourPlanes; ++p) {
    std::memcpy(&planes_[static_cast<size_t>(p) * pc98::kPlaneBytes], screen.plane(p),
                pc98::kPlaneBytes);
  }
  text_ = now_;
  for (int cell = 0; cell < kCells; ++cell) {
    source_[static_cast<size_t>(cell)] = static_cast<int16_t>(cell % pc98::kTextColumns);
  }
  render_frame(screen, frame_.data(), order_);
  first_ = false;
  all_ = true;
}

uint32_t LivePicture::follow_scrolls(const pc98::Screen& screen) {
  // More scrolls than were kept: the comparison of the rows finds what
  // changed.
  const pc98::FrameScrolls& scrolls = screen.scrolls;
  if (scrolls.count == 1 && scrolls_since_choice_++ % kChoiceEvery == 0) {
    // The cave changes slowly: the choice holds for a few scrolls.
    moving_ = worth_moving(screen, scrolls.scroll[0]);
  }
  uint32_t moved_rows = 0;
  if (!scrolls.overflowed() && (scrolls.count != 1 || moving_)) {
    for (int i = 0; i < scrolls.count; ++i) moved_rows |= move(scrolls.scroll[i]);
  }
  return moved_rows;
}

void LivePicture::update_row(const pc98::Screen& screen, int row, const pc98::ScreenWrites& writes,
                             bool text_moved, bool text_read) {
  const bool text_looked = text_moved || text_read;
  // Lines nothing wrote to (nor scrolled) hold what they held.
  const bool written =
      screen.graphics_shown &&
      ((writes.graphics_lines >> static_cast<size_t>(row * kCellLines)) & kCellLineBits).any();
  if (!written && !text_looked) return;
  // Which planes differ over this row at all (most frames none does).
  bool plane_changed[kColourPlanes] = {};
  LineColumns dirty;
  const bool graphics = written && graphics_changes(screen, row, plane_changed, dirty);
  if (!graphics && !text_looked) return;
  text_changes(row, text_looked, dirty);
  add_pieces(row, dirty, pieces_);
  keep_row(screen, row, plane_changed, text_looked, text_moved);
}

bool LivePicture::graphics_changes(const pc98::Screen& screen, int row,
                                   bool (&changed)[kColourPlanes], LineColumns& dirty) const {
  const size_t band = static_cast<size_t>(row) * kBandBytes;
  // The planes that differ at all, then where, in one pass over them.
  Bands bands;
  for (int p = 0; p < kColourPlanes; ++p) {
    const uint8_t* kept = &planes_[static_cast<size_t>(p) * pc98::kPlaneBytes + band];
    const uint8_t* shown = screen.plane(p) + band;
    changed[p] = std::memcmp(kept, shown, kBandBytes) != 0;
    if (changed[p]) bands.add(kept, shown);
  }
  if (bands.count == 0) return false;
  mark_differing(bands, dirty);
  return true;
}

uint32_t LivePicture::text_lines(const CellText& now, const CellText& before) {
  // Where the dots set, or the colour of those set, differ.
  uint8_t was[kCellLines], is[kCellLines];
  auto dots = [](const CellText& t, uint8_t* lines) {
    cell_dots(t.byte0, t.byte1, t.attr, (t.state & kBlinkHidden) == 0, (t.state & kCursorHere) != 0,
              lines);
  };
  dots(before, was);
  dots(now, is);
  const bool recoloured =
      (now.attr >> pc98::kAttrColourShift) != (before.attr >> pc98::kAttrColourShift);
  uint32_t lines = 0;
  for (int l = 0; l < kCellLines; ++l) {
    if (was[l] != is[l] || (recoloured && (was[l] | is[l]) != 0)) lines |= 1u << l;
  }
  return lines;
}

void LivePicture::text_changes(int row, bool text_looked, LineColumns& dirty) const {
  const auto first = static_cast<size_t>(row * pc98::kTextColumns);
  for (int c = 0; c < pc98::kTextColumns; ++c) {
    const int from = source_[first + static_cast<size_t>(c)];
    if (from < 0) {
      dirty.set(c);
      continue;
    }
    if (!text_looked) continue;
    const CellText& now = now_[first + static_cast<size_t>(c)];
    const CellText& before = text_[first + static_cast<size_t>(from)];
    if (same_text(now, before)) continue;
    const uint32_t lines = text_lines(now, before);
    for (int l = 0; l < kCellLines; ++l) {
      if ((lines & (1u << l)) != 0) dirty.line[l].set(c);
    }
  }
}

void LivePicture::keep_row(const pc98::Screen& screen, int row,
                           const bool (&changed)[kColourPlanes], bool text_looked,
                           bool text_moved) {
  const size_t band = static_cast<size_t>(row) * kBandBytes;
  for (int p = 0; p < kColourPlanes; ++p) {
    if (!changed[p]) continue;
    std::memcpy(&planes_[static_cast<size_t>(p) * pc98::kPlaneBytes + band], screen.plane(p) + band,
                kBandBytes);
  }
  const auto first = static_cast<size_t>(row * pc98::kTextColumns);
  if (text_looked) std::copy_n(&now_[first], pc98::kTextColumns, &text_[first]);
  if (text_moved) {
    for (int c = 0; c < pc98::kTextColumns; ++c) {
      source_[first + static_cast<size_t>(c)] = static_cast<int16_t>(c);
    }
  }
}

Scaler::Lines LivePicture::run_lines(const Scaler& scaler, const CellRun& run) {
  const int top = run.row * kCellLines;
  return scaler.lines_showing(top + run.top, top + run.bottom);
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
  // The pieces over the same lines of each text row in one pass down its
  // output lines; the cells between them (in the runs shown) are as they
  // were.
  std::vector<Scaler::Span>& spans = spans_;
  for (size_t i = 0; i < pieces_.size();) {
    const CellRun& group = pieces_[i];
    const Scaler::Lines lines = run_lines(scaler, group);
    spans.clear();
    for (; i < pieces_.size() && pieces_[i].row == group.row && pieces_[i].top == group.top &&
           pieces_[i].bottom == group.bottom;
         ++i) {
      spans.push_back(Scaler::Span{pieces_[i].first * kCellDots, pieces_[i].end * kCellDots});
    }
    if (lines.end <= lines.first) continue;
    scaler.scale_spans(frame_.data(), line(lines.first), pitch, lines.first, lines.end,
                       spans.data(), spans.size());
  }
  add_run_areas(scaler, changed);
  for (const Scaler::Lines& edge : edges) {
    if (edge.end <= edge.first) continue;
    scaler.scale(frame_.data(), line(edge.first), pitch, edge.first, edge.end);
    changed.push_back(Area{0, edge.first, width, edge.end - edge.first});
  }
}

void LivePicture::changed_areas(const Scaler& scaler, std::vector<Area>& changed) const {
  const int width = scaler.width();
  if (all_) {
    changed.push_back(Area{0, 0, width, scaler.height()});
    return;
  }
  // Drawn afresh from the frame, what moved changed wherever it shows.
  for (const pc98::GraphicsScroll& scroll : moves_) {
    const Scaler::Lines showing = scaler.lines_showing(scroll.first_line, scroll.end_line);
    if (showing.end > showing.first) {
      changed.push_back(Area{0, showing.first, width, showing.end - showing.first});
    }
  }
  add_run_areas(scaler, changed);
}

void LivePicture::add_run_areas(const Scaler& scaler, std::vector<Area>& changed) const {
  const int across = kCellDots * scaler.dot_width();
  for (const CellRun& run : runs_) {
    const Scaler::Lines lines = run_lines(scaler, run);
    if (lines.end > lines.first) {
      changed.push_back(Area{run.first * across, lines.first, (run.end - run.first) * across,
                             lines.end - lines.first});
    }
  }
}

Scaler::Lines LivePicture::changed_lines() const {
  if (all_) return Scaler::Lines{0, kFrameHeight};
  Scaler::Lines lines{kFrameHeight, 0};
  for (const pc98::GraphicsScroll& scroll : moves_) {
    lines.first = std::min(lines.first, scroll.first_line);
    lines.end = std::max(lines.end, scroll.end_line);
  }
  for (const CellRun& run : runs_) {
    lines.first = std::min(lines.first, run.row * kCellLines + run.top);
    lines.end = std::max(lines.end, run.row * kCellLines + run.bottom);
  }
  if (lines.end <= lines.first) return Scaler::Lines{0, 0};
  return lines;
}

}  // namespace host
