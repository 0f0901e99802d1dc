// The graphics ROM (LIO): the services behind vectors A0h..AFh and CEh.
//
// Every service takes its parameter block at DS:BX and keeps its own state in
// the caller's work area at DS:kLioWorkState (layout in lio.hpp). Nothing in
// the block or the state is trusted: coordinates are signed words clipped to
// the view, the view is clipped to the screen, and a bad colour, mode or type
// is answered with AH = 5 and changes nothing. Drawing touches only the
// 32000 bytes of each graphics plane.
//
// Each service first checks its block, then lets its machine time pass
// (interrupts keep coming meanwhile), and only then changes the picture, the
// palette or its state: the work is seen done at the end of the call.
//
// Machine time of the services (cost::kLioCall = 40 us is charged on top of
// every service but GINIT; "plane byte" = 0.3125 us per VRAM byte touched in
// each of the three colour planes, so the whole screen is 30 ms):
//
//   GINIT    A0h  1 ms flat
//   GSCREEN  A1h  40 us
//   GVIEW    A2h  40 us, + plane bytes of the view when filled,
//                 + 1 us per border dot
//   GCOLOR1  A3h  40 us
//   GCOLOR2  A4h  40 us
//   GCLS     A5h  40 us + plane bytes of the view (whole screen: 30.04 ms)
//   GPSET    A6h  40 us + 1 us
//   GLINE    A7h  line, box: 40 us + 1 us per dot inside the view;
//                 filled box: 40 us + plane bytes of the clipped box
//   GCIRCLE  A8h  40 us + 1 us per dot inside the view
//   GPOINT2  AFh  40 us
//   GROLL    AEh  40 us + plane bytes of the view (whole screen: 30.04 ms)
//   GPAINT1/2, GGET, GPUT1/2, GCOPY: 40 us
//
// Services of this ROM that are kept simple:
// - GSCREEN knows only mode 3 (640 x 400, 8 colours) with one page: mode
//   other than 3, active page other than 0 or display other than 0 (hidden)
//   and 1 (shown) is a bad call. The switch byte is not looked at.
// - GCOLOR1: byte 1 border, byte 2 background, byte 3 foreground colour,
//   each FFh for unchanged; bytes 0 and 4 are not looked at.
// - GVIEW: the corners may come in either order; a view partly off the
//   screen is clipped to it, one wholly off it is a bad call. A fill colour
//   fills the new view; a border colour draws the rectangle one dot outside
//   the view (as far as it lies on the screen).
// - GLINE: a sw byte of 1 with the filled box fills with the colour at byte
//   11 and borders with the one at byte 8; any other sw, and every line or
//   box, uses byte 8 alone. Bytes 12..17 are not looked at. A line is the
//   same dots whichever end comes first.
// - GCIRCLE: the outline of the ellipse with centre (word 0, word 2) and
//   radii (word 4, word 6) in the colour at byte 8; a negative radius is a
//   bad call. The flags from byte 9 on (arcs, filling) are not looked at.
// - GROLL: word 0 vertical (positive moves the picture up), word 2
//   horizontal (positive moves it left), in dots, over the view in all four
//   planes; the strip it uncovers takes the background colour (intensity
//   plane cleared). Word 4 is not looked at.
// - GPAINT1, GPAINT2, GGET, GPUT1, GPUT2 and GCOPY do nothing and answer 0.
// - Before GINIT has run in a work area every other service is a bad call.
#include "machine/firmware/lio.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "machine/internal.hpp"

namespace pc98 {
namespace {

constexpr int kLineBytes = kGraphicsWidth / 8;
constexpr int kColourPlanes = 3;  // blue, red, green; the intensity plane is left alone
constexpr int kAllPlanes = static_cast<int>(kPlaneSegments.size());
constexpr int kColours = 8;
constexpr uint8_t kNoColour = 0xFF;  // what GPOINT2 answers outside the view

// The PC-9801's ROMs fill E8000h..FFFFFh; no work area can lie there.
constexpr uint32_t kRomAreaStart = 0xE8000;

struct Rect {
  int x1 = 0, y1 = 0, x2 = -1, y2 = -1;  // inclusive
  bool empty() const { return x1 > x2 || y1 > y2; }
  bool contains(int x, int y) const { return x >= x1 && x <= x2 && y >= y1 && y <= y2; }
};

constexpr Rect kScreen{0, 0, kGraphicsWidth - 1, kGraphicsHeight - 1};

Rect intersect(const Rect& a, const Rect& b) {
  return Rect{std::max(a.x1, b.x1), std::max(a.y1, b.y1), std::min(a.x2, b.x2),
              std::min(a.y2, b.y2)};
}

Rect normalised(int x1, int y1, int x2, int y2) {
  return Rect{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
}

// VRAM bytes a rectangle touches in one plane.
uint64_t byte_span(const Rect& r) {
  if (r.empty()) return 0;
  return static_cast<uint64_t>(r.x2 / 8 - r.x1 / 8 + 1) * static_cast<uint64_t>(r.y2 - r.y1 + 1);
}

uint64_t fill_cost(const Rect& r) { return cost::lio_plane_bytes(kColourPlanes * byte_span(r)); }

struct State {
  Rect view;
  uint8_t foreground = 7;
  uint8_t background = 0;
  uint8_t border = 0;
  uint8_t mode = kLioMode640x400Colour;
  uint8_t active = 0;
  uint8_t display = 0;
};

// The graphics planes as the drawing code sees them.
class Planes {
 public:
  explicit Planes(Memory& memory) {
    for (int p = 0; p < kAllPlanes; ++p) {
      plane_[static_cast<size_t>(p)] = memory.at(kPlaneSegments[static_cast<size_t>(p)], 0);
    }
  }

  uint8_t* row(int plane, int y) {
    return plane_[static_cast<size_t>(plane)] + static_cast<ptrdiff_t>(y) * kLineBytes;
  }

  // (x, y) must lie on the screen.
  void dot(int x, int y, uint8_t colour) {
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
  void fill(const Rect& r, uint8_t colour) {
    if (r.empty()) return;
    const int b1 = r.x1 / 8;
    const int b2 = r.x2 / 8;
    const auto left = static_cast<uint8_t>(0xFF >> (r.x1 % 8));
    const auto right = static_cast<uint8_t>(0xFF << (7 - r.x2 % 8));
    for (int p = 0; p < kColourPlanes; ++p) {
      const bool set = colour >> p & 1;
      for (int y = r.y1; y <= r.y2; ++y) {
        uint8_t* line = row(p, y);
        for (int b = b1; b <= b2; ++b) {
          uint8_t mask = 0xFF;
          if (b == b1) mask &= left;
          if (b == b2) mask &= right;
          line[b] =
              set ? static_cast<uint8_t>(line[b] | mask) : static_cast<uint8_t>(line[b] & ~mask);
        }
      }
    }
  }

 private:
  std::array<uint8_t*, kAllPlanes> plane_{};
};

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

// The outline of a rectangle as four disjoint strips of dots.
std::array<Rect, 4> outline(const Rect& r) {
  std::array<Rect, 4> edges{};
  edges[0] = Rect{r.x1, r.y1, r.x2, r.y1};
  if (r.y2 != r.y1) edges[1] = Rect{r.x1, r.y2, r.x2, r.y2};
  edges[2] = Rect{r.x1, r.y1 + 1, r.x1, r.y2 - 1};
  if (r.x2 != r.x1) edges[3] = Rect{r.x2, r.y1 + 1, r.x2, r.y2 - 1};
  return edges;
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
    return static_cast<int>(std::lround(radius * std::sqrt(std::max(0.0, 1.0 - u * u))));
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

// One call of a service: its block, its work area and its result.
class Call {
 public:
  Call(Machine& machine, Regs& regs) : machine_(machine), regs_(regs), memory_(machine.memory()) {}

  uint8_t byte(uint16_t offset) const {
    return memory_.read8(regs_.ds, static_cast<uint16_t>(regs_.bx + offset));
  }
  int coord(uint16_t offset) const {
    return static_cast<int16_t>(memory_.read16(regs_.ds, static_cast<uint16_t>(regs_.bx + offset)));
  }

  // A colour byte: FFh stands for `fallback`; other bytes above 7 are bad.
  std::optional<uint8_t> colour(uint16_t offset, uint8_t fallback) const {
    const uint8_t c = byte(offset);
    if (c == kLioDefaultColour) return fallback;
    if (c < kColours) return c;
    return std::nullopt;
  }

  bool work_area_usable() const {
    for (uint16_t i = 0; i < kLioWorkStateBytes; ++i) {
      if (Memory::linear(regs_.ds, static_cast<uint16_t>(kLioWorkState + i)) >= kRomAreaStart) {
        return false;
      }
    }
    return true;
  }

  // The ROM's state in this work area; none before GINIT. Whatever the
  // caller may have written over it, the view comes back on the screen
  // (possibly empty) and the colours in range.
  std::optional<State> load() const {
    if (!work_area_usable() || state_word(0) != kLioSignature) return std::nullopt;
    auto clamp_x = [](uint16_t v) {
      return std::clamp<int>(static_cast<int16_t>(v), 0, kScreen.x2);
    };
    auto clamp_y = [](uint16_t v) {
      return std::clamp<int>(static_cast<int16_t>(v), 0, kScreen.y2);
    };
    State s;
    s.view = Rect{clamp_x(state_word(2)), clamp_y(state_word(4)), clamp_x(state_word(6)),
                  clamp_y(state_word(8))};
    s.foreground = static_cast<uint8_t>(state_byte(10) % kColours);
    s.background = static_cast<uint8_t>(state_byte(11) % kColours);
    s.border = static_cast<uint8_t>(state_byte(12) % kColours);
    s.mode = state_byte(13);
    s.active = state_byte(14);
    s.display = state_byte(15);
    return s;
  }

  void store(const State& s) {
    set_state_word(0, kLioSignature);
    set_state_word(2, static_cast<uint16_t>(s.view.x1));
    set_state_word(4, static_cast<uint16_t>(s.view.y1));
    set_state_word(6, static_cast<uint16_t>(s.view.x2));
    set_state_word(8, static_cast<uint16_t>(s.view.y2));
    set_state_byte(10, s.foreground);
    set_state_byte(11, s.background);
    set_state_byte(12, s.border);
    set_state_byte(13, s.mode);
    set_state_byte(14, s.active);
    set_state_byte(15, s.display);
  }

  void spend(uint64_t ns) { machine_.spend(ns); }

  // Sets AH, leaving AL as it came unless `al` is given.
  void answer(uint8_t ah) { regs_.ax = word(ah, lo(regs_.ax)); }
  void answer(uint8_t ah, uint8_t al) { regs_.ax = word(ah, al); }

  // The common refusal: the call's overhead, nothing changed.
  void refuse() {
    spend(cost::kLioCall);
    answer(kLioBadCall);
  }

 private:
  uint16_t state_word(uint16_t i) const {
    return memory_.read16(regs_.ds, static_cast<uint16_t>(kLioWorkState + i));
  }
  uint8_t state_byte(uint16_t i) const {
    return memory_.read8(regs_.ds, static_cast<uint16_t>(kLioWorkState + i));
  }
  void set_state_word(uint16_t i, uint16_t v) {
    memory_.write16(regs_.ds, static_cast<uint16_t>(kLioWorkState + i), v);
  }
  void set_state_byte(uint16_t i, uint8_t v) {
    memory_.write8(regs_.ds, static_cast<uint16_t>(kLioWorkState + i), v);
  }

  Machine& machine_;
  Regs& regs_;
  Memory& memory_;
};

void ginit(Machine& machine, Regs& regs) {
  Call call(machine, regs);
  if (!call.work_area_usable()) return call.refuse();
  State s;
  s.view = kScreen;
  s.display = machine.graphics_shown() ? 1 : 0;
  call.spend(cost::kLioInit);
  call.store(s);
  for (int p = 0; p < kColours; ++p) machine.set_palette(p, static_cast<uint8_t>(p));
  machine.changed();
  call.answer(kLioOk);
}

void gscreen(Machine& machine, Regs& regs) {
  Call call(machine, regs);
  auto s = call.load();
  if (!s) return call.refuse();
  const uint8_t mode = call.byte(0);
  const uint8_t active = call.byte(2);
  const uint8_t display = call.byte(3);
  if ((mode != kLioUnchanged && mode != kLioMode640x400Colour) ||
      (active != kLioUnchanged && active != 0) || (display != kLioUnchanged && display > 1)) {
    return call.refuse();
  }
  call.spend(cost::kLioCall);
  if (mode != kLioUnchanged) s->mode = mode;
  if (active != kLioUnchanged) s->active = active;
  if (display != kLioUnchanged) {
    s->display = display;
    machine.set_graphics_shown(display == 1);
    machine.changed();
  }
  call.store(*s);
  call.answer(kLioOk);
}

void gview(Machine& machine, Regs& regs) {
  Call call(machine, regs);
  auto s = call.load();
  if (!s) return call.refuse();
  const Rect view =
      intersect(normalised(call.coord(0), call.coord(2), call.coord(4), call.coord(6)), kScreen);
  const uint8_t fill = call.byte(8);
  const uint8_t border = call.byte(9);
  if (view.empty() || (fill != kLioDefaultColour && fill >= kColours) ||
      (border != kLioDefaultColour && border >= kColours)) {
    return call.refuse();
  }
  const Rect frame{view.x1 - 1, view.y1 - 1, view.x2 + 1, view.y2 + 1};
  uint64_t ns = cost::kLioCall;
  if (fill != kLioDefaultColour) ns += fill_cost(view);
  if (border != kLioDefaultColour) ns += cost::kLioDot * outline_dots(frame, kScreen);
  call.spend(ns);
  s->view = view;
  Planes planes(machine.memory());
  if (fill != kLioDefaultColour) planes.fill(view, fill);
  if (border != kLioDefaultColour) {
    s->border = border;
    draw_outline(planes, frame, kScreen, border);
  }
  call.store(*s);
  if (fill != kLioDefaultColour || border != kLioDefaultColour) machine.changed();
  call.answer(kLioOk);
}

void gcolor1(Machine& machine, Regs& regs) {
  Call call(machine, regs);
  auto s = call.load();
  if (!s) return call.refuse();
  const auto border = call.colour(1, s->border);
  const auto background = call.colour(2, s->background);
  const auto foreground = call.colour(3, s->foreground);
  if (!border || !background || !foreground) return call.refuse();
  call.spend(cost::kLioCall);
  s->border = *border;
  s->background = *background;
  s->foreground = *foreground;
  call.store(*s);
  call.answer(kLioOk);
}

void gcolor2(Machine& machine, Regs& regs) {
  Call call(machine, regs);
  if (!call.load()) return call.refuse();
  const uint8_t palette = call.byte(0);
  const uint8_t colour = call.byte(1);
  if (palette >= kColours || colour >= kColours) return call.refuse();
  call.spend(cost::kLioCall);
  machine.set_palette(palette, colour);
  machine.changed();
  call.answer(kLioOk);
}

void gcls(Machine& machine, Regs& regs) {
  Call call(machine, regs);
  auto s = call.load();
  if (!s) return call.refuse();
  call.spend(cost::kLioCall + fill_cost(s->view));
  Planes(machine.memory()).fill(s->view, s->background);
  machine.changed();
  call.answer(kLioOk);
}

void gpset(Machine& machine, Regs& regs) {
  Call call(machine, regs);
  auto s = call.load();
  if (!s) return call.refuse();
  const int x = call.coord(0);
  const int y = call.coord(2);
  const auto colour = call.colour(4, s->foreground);
  if (!colour) return call.refuse();
  call.spend(cost::kLioCall + cost::kLioDot);
  if (s->view.contains(x, y)) {
    Planes(machine.memory()).dot(x, y, *colour);
    machine.changed();
  }
  call.answer(kLioOk);
}

void gline(Machine& machine, Regs& regs) {
  Call call(machine, regs);
  auto s = call.load();
  if (!s) return call.refuse();
  const int x1 = call.coord(0), y1 = call.coord(2), x2 = call.coord(4), y2 = call.coord(6);
  const auto colour = call.colour(8, s->foreground);
  const uint8_t type = call.byte(9);
  const bool own_fill = type == kLioBoxFill && call.byte(10) == 1;
  const auto fill = own_fill ? call.colour(11, s->foreground) : colour;
  if (!colour || !fill || type > kLioBoxFill) return call.refuse();
  Planes planes(machine.memory());
  const Rect box = normalised(x1, y1, x2, y2);
  switch (type) {
    case kLioLine: {
      uint64_t dots = 0;
      line_dots(x1, y1, x2, y2, s->view, [&dots](int, int) { ++dots; });
      call.spend(cost::kLioCall + cost::kLioDot * dots);
      line_dots(x1, y1, x2, y2, s->view, [&](int x, int y) { planes.dot(x, y, *colour); });
      break;
    }
    case kLioBox:
      call.spend(cost::kLioCall + cost::kLioDot * outline_dots(box, s->view));
      draw_outline(planes, box, s->view, *colour);
      break;
    default:
      call.spend(cost::kLioCall + fill_cost(intersect(box, s->view)));
      planes.fill(intersect(box, s->view), *fill);
      if (own_fill) draw_outline(planes, box, s->view, *colour);
      break;
  }
  machine.changed();
  call.answer(kLioOk);
}

void gcircle(Machine& machine, Regs& regs) {
  Call call(machine, regs);
  auto s = call.load();
  if (!s) return call.refuse();
  const int cx = call.coord(0), cy = call.coord(2), rx = call.coord(4), ry = call.coord(6);
  const auto colour = call.colour(8, s->foreground);
  if (!colour || rx < 0 || ry < 0) return call.refuse();
  uint64_t dots = 0;
  ellipse_dots(cx, cy, rx, ry, s->view, [&dots](int, int) { ++dots; });
  call.spend(cost::kLioCall + cost::kLioDot * dots);
  Planes planes(machine.memory());
  ellipse_dots(cx, cy, rx, ry, s->view, [&](int x, int y) { planes.dot(x, y, *colour); });
  machine.changed();
  call.answer(kLioOk);
}

void groll(Machine& machine, Regs& regs) {
  Call call(machine, regs);
  auto s = call.load();
  if (!s) return call.refuse();
  // Beyond the screen's size every shift clears the whole view alike.
  const int dy = std::clamp(call.coord(0), -kGraphicsHeight, kGraphicsHeight);
  const int dx = std::clamp(call.coord(2), -kGraphicsWidth, kGraphicsWidth);
  const Rect v = s->view;
  call.spend(cost::kLioCall + fill_cost(v));
  if (v.empty()) return call.answer(kLioOk);

  Planes planes(machine.memory());
  // The game's scroll: whole bytes to the left over whole lines. Each line
  // moves in place, which is what the general case below comes to, at a
  // fraction of its cost.
  if (dy == 0 && dx > 0 && dx % 8 == 0 && v.x1 == 0 && v.x2 == kGraphicsWidth - 1) {
    const auto shift = static_cast<size_t>(dx / 8);
    for (int p = 0; p < kAllPlanes; ++p) {
      const uint8_t ground = p < kColourPlanes && (s->background >> p & 1) ? 0xFF : 0x00;
      for (int y = v.y1; y <= v.y2; ++y) {
        uint8_t* line = planes.row(p, y);
        std::memmove(line, line + shift, static_cast<size_t>(kLineBytes) - shift);
        std::memset(line + kLineBytes - shift, ground, shift);
      }
    }
    machine.changed();
    return call.answer(kLioOk);
  }

  // Dot x of a line in the view takes dot x + dx of line y + dy when that
  // one lies in the view too, else the background.
  const LineMask in_view = dot_mask(v.x1, v.x2);
  const LineMask from_view = dot_mask(std::max(v.x1, v.x1 - dx), std::min(v.x2, v.x2 - dx));
  const int b1 = v.x1 / 8;
  const int b2 = v.x2 / 8;
  std::vector<uint8_t> before(static_cast<size_t>(kPlaneBytes));
  for (int p = 0; p < kAllPlanes; ++p) {
    const uint8_t* plane = planes.row(p, 0);
    std::copy(plane, plane + kPlaneBytes, before.begin());
    const uint8_t ground = p < kColourPlanes && (s->background >> p & 1) ? 0xFF : 0x00;
    for (int y = v.y1; y <= v.y2; ++y) {
      uint8_t* line = planes.row(p, y);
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
  machine.changed();
  call.answer(kLioOk);
}

void gpoint2(Machine& machine, Regs& regs) {
  Call call(machine, regs);
  auto s = call.load();
  if (!s) return call.refuse();
  const int x = call.coord(0);
  const int y = call.coord(2);
  call.spend(cost::kLioCall);
  const uint8_t colour =
      s->view.contains(x, y) ? Planes(machine.memory()).colour_at(x, y) : kNoColour;
  call.answer(kLioOk, colour);
}

// GPAINT1, GPAINT2, GGET, GPUT1, GPUT2 and GCOPY.
void nothing(Machine& machine, Regs& regs) {
  Call call(machine, regs);
  if (!call.load()) return call.refuse();
  call.spend(cost::kLioCall);
  call.answer(kLioOk);
}

using ServiceFn = void (*)(Machine&, Regs&);

constexpr std::array<ServiceFn, kLioTableServices> kTableServices = {
    ginit,   gscreen, gview,   gcolor1, gcolor2, gcls,    gpset, gline,
    gcircle, nothing, nothing, nothing, nothing, nothing, groll, gpoint2};

}  // namespace

void install_lio_rom(Machine& machine) {
  Memory& memory = machine.memory();
  for (int i = 0; i < kLioTableServices; ++i) {
    const auto entry = static_cast<uint16_t>(kLioEntryBase + kLioEntryStride * i);
    memory.write16(kLioRomSegment, static_cast<uint16_t>(kLioEntryTable + 4 * i), entry);
    machine.register_service(FarPtr{kLioRomSegment, entry}, kTableServices[static_cast<size_t>(i)]);
  }
  memory.write16(kLioRomSegment, kLioEntryTableCE, kLioEntryGcopy);
  machine.register_service(FarPtr{kLioRomSegment, kLioEntryGcopy}, nothing);
}

}  // namespace pc98
