#include "host/run/blink_flip.hpp"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "host/render/render.hpp"

namespace host {

namespace {

// Whether any cell's attribute blinks (attr_blinks), looked at every
// frame: the attributes (the even bytes) eight bytes at a time, each even
// byte's two bits brought down to its lowest one.
bool any_blinking(const pc98::Screen& screen) {
  constexpr int kBlink = std::countr_zero(unsigned{pc98::kAttrBlink});
  constexpr int kShown = std::countr_zero(unsigned{pc98::kAttrShown});
  static_assert(pc98::kAttrBlink == 1u << kBlink && pc98::kAttrShown == 1u << kShown);
  static_assert(pc98::kTextBytes % sizeof(uint64_t) == 0);
  constexpr uint8_t kEvenLowBit[sizeof(uint64_t)] = {1, 0, 1, 0, 1, 0, 1, 0};
  uint64_t even_low_bits;
  std::memcpy(&even_low_bits, kEvenLowBit, sizeof even_low_bits);
  const uint8_t* attrs = screen.attrs;
  for (size_t at = 0; at < static_cast<size_t>(pc98::kTextBytes); at += sizeof(uint64_t)) {
    uint64_t word;
    std::memcpy(&word, attrs + at, sizeof word);
    if (((word >> kBlink) & (word >> kShown) & even_low_bits) != 0) return true;
  }
  return false;
}

// The first count after `frames` whose blink phase differs from its own.
uint64_t next_blink_turn(uint64_t frames) {
  const uint64_t start = frames - frames % pc98::kBlinkPeriodFrames;
  return pc98::blink_visible(frames) ? start + pc98::kBlinkShownFrames
                                     : start + pc98::kBlinkPeriodFrames;
}

}  // namespace

uint64_t next_blink_flip(const pc98::Screen& screen) {
  const uint64_t frames = screen.frames;
  uint64_t next = pc98::kNever;
  const pc98::Cursor cursor = screen.cursor;
  if (cursor.shown && cursor.row >= 0 && cursor.row < pc98::kTextRows && cursor.column >= 0 &&
      cursor.column < pc98::kTextColumns) {
    next = (frames / kCursorPhaseFrames + 1) * kCursorPhaseFrames;
  }
  if (any_blinking(screen)) next = std::min(next, next_blink_turn(frames));
  return next;
}

}  // namespace host
