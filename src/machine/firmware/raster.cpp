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

// Sets the dots of one 8-byte word of a line to `ground` and keeps the
// others, as one load and one store: for the narrow boxes the program
// fills, a line's bytes one by one (or a call of memset for two of them)
// would cost more. The masks are laid out byte by byte, so they hold for
// either byte order.
constexpr int kWordBytes = static_cast<int>(sizeof(uint64_t));
using WordDots = std::array<uint8_t, kWordBytes>;

class WordFill {
 public:
  WordFill(const WordDots& dots, uint8_t ground) {
    WordDots keep{};
    WordDots put{};
    for (size_t i = 0; i < dots.size(); ++i) {
      keep[i] = static_cast<uint8_t>(~dots[i]);
      put[i] = static_cast<uint8_t>(ground & dots[i]);
    }
    std::memcpy(&keep_, keep.data(), sizeof keep_);
    std::memcpy(&put_, put.data(), sizeof put_);
  }
  void apply(uint8_t* word) const {
    uint64_t bytes;
    std::memcpy(&bytes, word, sizeof bytes);
    bytes = (bytes & keep_) | put_;
    std::memcpy(word, &bytes, sizeof bytes);
  }

 private:
  uint64_t keep_ = 0;
  uint64_t put_ = 0;
};

// Sets the last N bytes of every line of `bytes` (whole lines) to `ground`:
// N plain stores a line, where a call of memset for a byte or two would
// cost more than the rest of the line's move.
template <size_t N>
void put_line_ends_of(uint8_t* first, size_t bytes, uint8_t ground) {
  std::array<uint8_t, N> end{};
  end.fill(ground);
  for (size_t at = kLineBytes - N; at < bytes; at += kLineBytes) {
    std::memcpy(first + at, end.data(), N);
  }
}

void put_line_ends(uint8_t* first, size_t bytes, size_t n, uint8_t ground) {
  switch (n) {
    case 1:
      return put_line_ends_of<1>(first, bytes, ground);
    case 2:
      return put_line_ends_of<2>(first, bytes, ground);
    case 3:
      return put_line_ends_of<3>(first, bytes, ground);
    case 4:
      return put_line_ends_of<4>(first, bytes, ground);
    case 5:
      return put_line_ends_of<5>(first, bytes, ground);
    case 6:
      return put_line_ends_of<6>(first, bytes, ground);
    case 7:
      return put_line_ends_of<7>(first, bytes, ground);
    case 8:
      return put_line_ends_of<8>(first, bytes, ground);
    default:
      for (size_t at = kLineBytes - n; at < bytes; at += kLineBytes) {
        std::memset(first + at, ground, n);
      }
  }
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

Planes::Planes(Memory& memory) : memory_(memory) {
  for (int p = 0; p < kAllPlanes; ++p) {
    plane_[static_cast<size_t>(p)] = memory.at(kPlaneSegments[static_cast<size_t>(p)], 0);
  }
}

void Planes::fill(const Rect& r, uint8_t colour) {
  if (r.empty()) return;
  memory_.wrote_graphics_lines(r.y1, r.y2);
  const int b1 = r.x1 / 8;
  const int b2 = r.x2 / 8;
  auto left = static_cast<uint8_t>(0xFF >> (r.x1 % 8));
  auto right = static_cast<uint8_t>(0xFF << (7 - r.x2 % 8));
  if (b1 == b2) left = right = static_cast<uint8_t>(left & right);
  auto ground = [colour](int p) -> uint8_t { return (colour >> p & 1) ? 0xFF : 0x00; };

  if (b1 == 0 && b2 == kLineBytes - 1 && left == 0xFF && right == 0xFF) {
    // Whole lines lie end to end in the plane: one run of bytes.
    const auto bytes = static_cast<size_t>(r.y2 - r.y1 + 1) * kLineBytes;
    for (int p = 0; p < kColourPlanes; ++p) std::memset(row(p, r.y1), ground(p), bytes);
    return;
  }
  if (b2 - b1 < kWordBytes) {
    // The box's bytes of a line inside one word of that line.
    const int at = std::min(b1, kLineBytes - kWordBytes);
    WordDots dots{};
    for (int b = b1; b <= b2; ++b) {
      dots[static_cast<size_t>(b - at)] = b == b1 ? left : b == b2 ? right : 0xFF;
    }
    for (int p = 0; p < kColourPlanes; ++p) {
      const WordFill word(dots, ground(p));
      for (int y = r.y1; y <= r.y2; ++y) word.apply(row(p, y) + at);
    }
    return;
  }
  const auto inner = static_cast<size_t>(b2 - b1 - 1);
  for (int p = 0; p < kColourPlanes; ++p) {
    const uint8_t g = ground(p);
    auto put = [g](uint8_t& b, uint8_t mask) {
      b = static_cast<uint8_t>((b & ~mask) | (g & mask));
    };
    for (int y = r.y1; y <= r.y2; ++y) {
      uint8_t* line = row(p, y) + b1;
      put(line[0], left);
      std::memset(line + 1, g, inner);
      put(line[inner + 1], right);
    }
  }
}

void Planes::scroll(const Rect& v, int dx, int dy, uint8_t background) {
  memory_.wrote_graphics_lines(v.y1, v.y2);
  // The game's scroll: whole bytes to the left over whole lines. The view's
  // lines lie end to end, so one move of them all puts every byte in place
  // but the last `shift` of each line, which come from the next line and
  // take the background instead. The same as the general case below, at a
  // fraction of its cost.
  if (dy == 0 && dx > 0 && dx % 8 == 0 && v.x1 == 0 && v.x2 == kGraphicsWidth - 1) {
    const auto shift = static_cast<size_t>(dx / 8);
    const auto bytes = static_cast<size_t>(v.y2 - v.y1 + 1) * kLineBytes;
    for (int p = 0; p < kAllPlanes; ++p) {
      const uint8_t ground = p < kColourPlanes && (background >> p & 1) ? 0xFF : 0x00;
      uint8_t* first = row(p, v.y1);
      std::memmove(first, first + shift, bytes - shift);
      put_line_ends(first, bytes, shift, ground);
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
