// The graphics ROM (LIO): the services behind vectors A0h..AFh and CEh.
//
// Every service takes its parameter block at DS:BX and keeps its own state in
// the caller's work area at DS:kLioWorkState (layout in lio.hpp). Nothing in
// the block or the state is trusted: coordinates are signed words clipped to
// the view, the view is clipped to the screen, and a bad colour, mode or type
// is answered with AH = 5 and changes nothing. The drawing itself (raster.hpp)
// touches only the 32000 bytes of each graphics plane.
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
#include <optional>

#include "machine/firmware/raster.hpp"
#include "machine/internal.hpp"

namespace pc98 {
namespace {

using namespace raster;

constexpr int kColours = 8;
constexpr uint8_t kNoColour = 0xFF;  // what GPOINT2 answers outside the view

// The PC-9801's ROMs fill E8000h..FFFFFh; no work area can lie there.
constexpr uint32_t kRomAreaStart = 0xE8000;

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
      // An outline in the fill's own colour lies on dots just painted so.
      if (own_fill && *colour != *fill) draw_outline(planes, box, s->view, *colour);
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

  Planes(machine.memory()).scroll(v, dx, dy, s->background);
  // Whole bytes to the left over whole lines (the game's scroll): a host
  // that keeps the picture moves it the same way.
  if (dy == 0 && dx > 0 && dx % 8 == 0 && v.x1 == 0 && v.x2 == kGraphicsWidth - 1) {
    machine.note_scroll(GraphicsScroll{v.y1, v.y2 + 1, dx / 8});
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
