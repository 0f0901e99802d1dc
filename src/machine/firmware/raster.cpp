#include "machine/firmware/raster.hpp"

#include <cstring>
#include <vector>

namespace pc98::raster {

namespace {

using LineMask = std::array<uint8_t, kLineBytes>;

// Bits of dots x1..x2 of a line (none when x1 > x2).
LineMask dot_mask(int x1, int x2) {
  LineMask mask{};
  x1 = std::max(x1, 0);
  x2 = std::min(x2, kGraphicsWidth - 1);
  for (int x = x1; x <= x2; ++x) {
    mask[static_cast<size_t>(x / 8)] |= static_cast<uint8_t>(0x80 >> (x % 8));
  }
  return mask;
}

// out[x] = in[x + shift] for every dot x of a line; dots from beyond either
// end come in clear.
LineMask shifted(const uint8_t* in, int shift) {
  auto byte = [in](int i) -> unsigned { return i >= 0 && i < kLineBytes ? in[i] : 0u; };
  LineMask out{};
  const int q = shift >= 0 ? shift / 8 : -(-shift / 8);
  const int r = shift >= 0 ? shift % 8 : -shift % 8;
  for (int i = 0; i < kLineBytes; ++i) {
    unsigned v;
    if (shift >= 0) {
      v = r == 0 ? byte(i + q) : (byte(i + q) << r | byte(i + q + 1) >> (8 - r));
    } else {
      v = r == 0 ? byte(i + q) : (byte(i + q) >> r | byte(i + q - 1) << (8 - r));
    }
    out[static_cast<size_t>(i)] = static_cast<uint8_t>(v);
  }
  return out;
}

// The outline of a rectangle as four disjoint strips of dots.
std::array<Rect, 4> outline(const Rect& r) {
  std::array<Rect, 4> edges{};
  edges[0] = Rect{r.x1, r.y1, r.x2, r.y1};
  if (r.y2 != r.y1) edges[1] = Rect{r.x1, r.y2, r.x2, r.y2};
  edges[2] = Rect{r.x1, r.y1 + 1, r.x1, r.y2 - 1};
  if (r.x2 != r.x1) edges[3] = Rect{r.x2, r.y1 + 1, r.x2, r.y2 - 1};
  return edges;
}

}  // namespace

uint64_t byte_span(const Rect& r) {
  if (r.empty()) return 0;
  return static_cast<uint64_t>(r.x2 / 8 - r.x1 / 8 + 1) * static_cast<uint64_t>(r.y2 - r.y1 + 1);
}

Planes::Planes(Memory& memory) {
  for (int p = 0; p < kAllPlanes; ++p) {
    plane_[static_cast<size_t>(p)] = memory.at(kPlaneSegments[static_cast<size_t>(p)], 0);
  }
}

void Planes::scroll(const Rect& v, int dx, int dy, uint8_t background) {
  // The game's scroll: whole bytes to the left over whole lines. Each line
  // moves in place, which is what the general case below comes to, at a
  // fraction of its cost.
  if (dy == 0 && dx > 0 && dx % 8 == 0 && v.x1 == 0 && v.x2 == kGraphicsWidth - 1) {
    const auto shift = static_cast<size_t>(dx / 8);
    for (int p = 0; p < kAllPlanes; ++p) {
      const uint8_t ground = p < kColourPlanes && (background >> p & 1) ? 0xFF : 0x00;
      for (int y = v.y1; y <= v.y2; ++y) {
        uint8_t* line = row(p, y);
        std::memmove(line, line + shift, static_cast<size_t>(kLineBytes) - shift);
        std::memset(line + kLineBytes - shift, ground, shift);
      }
    }
    return;
  }

  // Dot x of a line in the view takes dot x + dx of line y + dy when that
  // one lies in the view too, else the background.
  const LineMask in_view = dot_mask(v.x1, v.x2);
  const LineMask from_view = dot_mask(std::max(v.x1, v.x1 - dx), std::min(v.x2, v.x2 - dx));
  const int b1 = v.x1 / 8;
  const int b2 = v.x2 / 8;
  std::vector<uint8_t> before(static_cast<size_t>(kPlaneBytes));
  for (int p = 0; p < kAllPlanes; ++p) {
    const uint8_t* plane = row(p, 0);
    std::copy(plane, plane + kPlaneBytes, before.begin());
    const uint8_t ground = p < kColourPlanes && (background >> p & 1) ? 0xFF : 0x00;
    for (int y = v.y1; y <= v.y2; ++y) {
      uint8_t* line = row(p, y);
      const int sy = y + dy;
      const bool source_in_view = sy >= v.y1 && sy <= v.y2;
      LineMask moved{};
      if (source_in_view) {
        moved = shifted(before.data() + static_cast<ptrdiff_t>(sy) * kLineBytes, dx);
      }
      for (int b = b1; b <= b2; ++b) {
        const auto i = static_cast<size_t>(b);
        const uint8_t take = source_in_view ? from_view[i] : 0;
        line[b] = static_cast<uint8_t>((line[b] & ~in_view[i]) | (moved[i] & take) |
                                       (ground & in_view[i] & ~take));
      }
    }
  }
}

uint64_t outline_dots(const Rect& r, const Rect& clip) {
  uint64_t dots = 0;
  for (const Rect& e : outline(r)) {
    const Rect c = intersect(e, clip);
    if (!c.empty()) {
      dots += static_cast<uint64_t>(c.x2 - c.x1 + 1) * static_cast<uint64_t>(c.y2 - c.y1 + 1);
    }
  }
  return dots;
}

void draw_outline(Planes& planes, const Rect& r, const Rect& clip, uint8_t colour) {
  for (const Rect& e : outline(r)) planes.fill(intersect(e, clip), colour);
}

}  // namespace pc98::raster
