// Raster drawing on the graphics planes, as the graphics ROM does it: dots,
// lines, rectangles and their outlines, ellipses and the scroll of a view.
// Everything is clipped by the caller's rectangle and stays inside the
// 32000 bytes of each plane; nothing here knows about machine time.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <utility>

#include "machine/memory.hpp"
#include "machine/units.hpp"

namespace pc98::raster {

constexpr int kLineBytes = kGraphicsWidth / 8;
constexpr int kColourPlanes = 3;  // blue, red, green; the intensity plane is left alone
constexpr int kAllPlanes = static_cast<int>(kPlaneSegments.size());

struct Rect {
  int x1 = 0, y1 = 0, x2 = -1, y2 = -1;  // inclusive
  bool empty() const { return x1 > x2 || y1 > y2; }
  bool contains(int x, int y) const { return x >= x1 && x <= x2 && y >= y1 && y <= y2; }
};

constexpr Rect kScreen{0, 0, kGraphicsWidth - 1, kGraphicsHeight - 1};

inline Rect intersect(const Rect& a, const Rect& b) {
  return Rect{std::max(a.x1, b.x1), std::max(a.y1, b.y1), std::min(a.x2, b.x2),
              std::min(a.y2, b.y2)};
}

inline Rect normalised(int x1, int y1, int x2, int y2) {
  return Rect{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
}

// VRAM bytes a rectangle touches in one plane.
uint64_t byte_span(const Rect& r);

// The graphics planes as the drawing code sees them. What dot, fill and
// scroll draw is told to the host's next frame (Memory::screen_writes).
class Planes {
 public:
  explicit Planes(Memory& memory);

  uint8_t* row(int plane, int y) {
    return plane_[static_cast<size_t>(plane)] + static_cast<ptrdiff_t>(y) * kLineBytes;
  }

  // (x, y) must lie on the screen.
  void dot(int x, int y, uint8_t colour) {
    memory_.wrote_graphics_line(y);
    const auto bit = static_cast<uint8_t>(0x80 >> (x % 8));
    for (int p = 0; p < kColourPlanes; ++p) {
      uint8_t& b = row(p, y)[x / 8];
      b = (colour >> p & 1) ? static_cast<uint8_t>(b | bit) : static_cast<uint8_t>(b & ~bit);
    }
  }

  uint8_t colour_at(int x, int y) {
    const auto bit = static_cast<uint8_t>(0x80 >> (x % 8));
    uint8_t colour = 0;
    for (int p = 0; p < kColourPlanes; ++p) {
      if (row(p, y)[x / 8] & bit) colour = static_cast<uint8_t>(colour | 1 << p);
    }
    return colour;
  }

  // `r` must lie on the screen (or be empty).
  void fill(const Rect& r, uint8_t colour);

  // Moves the picture inside `view` (on the screen, not empty) by dx dots
  // to the left and dy lines up, in all four planes; what it uncovers takes
  // colour `background` (the intensity plane cleared).
  void scroll(const Rect& view, int dx, int dy, uint8_t background);

 private:
  Memory& memory_;
  std::array<uint8_t*, kAllPlanes> plane_{};
};

// How many dots of the outline of `r` lie in `clip`.
uint64_t outline_dots(const Rect& r, const Rect& clip);
void draw_outline(Planes& planes, const Rect& r, const Rect& clip, uint8_t colour);

// Calls plot(x, y) for every dot of the line from (x1, y1) to (x2, y2) that
// lies in `clip`: the dot nearest the true line on each step of the longer
// axis, halves rounded away from the end with the lower coordinate, so that
// both directions give the same dots. Only the steps inside the clip's span
// of the longer axis are visited.
template <class Plot>
void line_dots(int x1, int y1, int x2, int y2, const Rect& clip, Plot plot) {
  if (clip.empty()) return;
  const bool x_major = std::abs(x2 - x1) >= std::abs(y2 - y1);
  if (x_major ? x2 < x1 : y2 < y1) {
    std::swap(x1, x2);
    std::swap(y1, y2);
  }
  const int a0 = x_major ? x1 : y1;  // longer axis
  const int b0 = x_major ? y1 : x1;
  const int64_t n = x_major ? x2 - x1 : y2 - y1;
  const int64_t m = x_major ? y2 - y1 : x2 - x1;
  const int a_lo = x_major ? clip.x1 : clip.y1;
  const int a_hi = x_major ? clip.x2 : clip.y2;
  const int b_lo = x_major ? clip.y1 : clip.x1;
  const int b_hi = x_major ? clip.y2 : clip.x2;
  const int64_t t_first = std::max<int64_t>(0, a_lo - a0);
  const int64_t t_last = std::min<int64_t>(n, a_hi - a0);
  const int64_t step = m < 0 ? -1 : 1;
  const int64_t span = m < 0 ? -m : m;
  for (int64_t t = t_first; t <= t_last; ++t) {
    const int64_t off = n == 0 ? 0 : (2 * t * span + n) / (2 * n);
    const auto a = static_cast<int>(a0 + t);
    const auto b = static_cast<int>(b0 + step * off);
    if (b < b_lo || b > b_hi) continue;
    if (x_major) {
      plot(a, b);
    } else {
      plot(b, a);
    }
  }
}

// Calls plot(x, y) for the dots of the ellipse outline that lie in `clip`,
// visiting only the columns and rows of the clip: one pass by column and
// one by row, so that the steep and the flat parts both stay closed.
template <class Plot>
void ellipse_dots(int cx, int cy, int rx, int ry, const Rect& clip, Plot plot) {
  if (clip.empty()) return;
  if (rx == 0 || ry == 0) {
    line_dots(cx - rx, cy - ry, cx + rx, cy + ry, clip, plot);
    return;
  }
  auto half = [](int radius, int other_radius, int d) {
    const double u = static_cast<double>(d) / other_radius;
    const double exact = radius * std::sqrt(std::max(0.0, 1.0 - u * u));
    // The nearest dot, halves away from zero (as std::lround, which would
    // need the maths library loaded at every start; `exact` is never
    // negative).
    const auto whole = static_cast<int>(exact);
    return exact - whole >= 0.5 ? whole + 1 : whole;
  };
  auto put = [&](int x, int y) {
    if (clip.contains(x, y)) plot(x, y);
  };
  for (int x = std::max(clip.x1, cx - rx); x <= std::min(clip.x2, cx + rx); ++x) {
    const int d = half(ry, rx, x - cx);
    put(x, cy + d);
    if (d != 0) put(x, cy - d);
  }
  for (int y = std::max(clip.y1, cy - ry); y <= std::min(clip.y2, cy + ry); ++y) {
    const int d = half(rx, ry, y - cy);
    put(cx + d, y);
    if (d != 0) put(cx - d, y);
  }
}

}  // namespace pc98::raster
