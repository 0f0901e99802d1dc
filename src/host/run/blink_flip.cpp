#include "host/run/blink_flip.hpp"

#include <algorithm>
#include <bit>
#include <cstring>

#include "host/render/render.hpp"

namespace host {

namespace {

// The first count after `frames` whose blink phase differs from its own.
uint64_t next_blink_turn(uint64_t frames) {
  const uint64_t start = frames - frames % pc98::kBlinkPeriodFrames;
  return pc98::blink_visible(frames) ? start + pc98::kBlinkShownFrames
                                     : start + pc98::kBlinkPeriodFrames;
}

}  // namespace

bool any_blinking(const uint8_t* attrs) {
  // Asked at every retrace drawn: four cells a word, a cell's byte the low
  // one of each 16-bit lane. A cell with both bits leaves its lane of
  // `missing` zero, and only a zero lane borrows into its top bit.
  constexpr uint8_t kBlinkShown = pc98::kAttrBlink | pc98::kAttrShown;
  constexpr uint64_t kLanes = 0x0001000100010001;
  constexpr uint64_t kWanted = kBlinkShown * kLanes;
  constexpr uint64_t kLaneTops = 0x8000 * kLanes;
  static_assert(pc98::kTextBytes % sizeof(uint64_t) == 0);
  static_assert(std::endian::native == std::endian::little);
  for (size_t at = 0; at < pc98::kTextBytes; at += sizeof(uint64_t)) {
    uint64_t word;
    std::memcpy(&word, attrs + at, sizeof word);
    const uint64_t missing = (word & kWanted) ^ kWanted;
    if (((missing - kLanes) & ~missing & kLaneTops) != 0) return true;
  }
  return false;
}

uint64_t next_blink_flip(const pc98::Panel& panel) {
  const uint64_t frames = panel.frames();
  uint64_t next = pc98::kNever;
  const pc98::Cursor cursor = panel.cursor();
  if (cursor.shown && cursor.row >= 0 && cursor.row < pc98::kTextRows && cursor.column >= 0 &&
      cursor.column < pc98::kTextColumns) {
    next = (frames / kCursorPhaseFrames + 1) * kCursorPhaseFrames;
  }
  if (any_blinking(panel.text_attrs())) next = std::min(next, next_blink_turn(frames));
  return next;
}

}  // namespace host
