#include "host/run/blink_flip.hpp"

#include <algorithm>

#include "host/render/render.hpp"

namespace host {

namespace {

bool any_blinking(const pc98::Panel& panel) {
  constexpr uint8_t kBlinkShown = pc98::kAttrBlink | pc98::kAttrShown;
  const uint8_t* attrs = panel.text_attrs();
  for (int at = 0; at < pc98::kTextBytes; at += 2) {
    if ((attrs[at] & kBlinkShown) == kBlinkShown) return true;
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

uint64_t next_blink_flip(const pc98::Panel& panel) {
  const uint64_t frames = panel.frames();
  uint64_t next = pc98::kNever;
  const pc98::Cursor cursor = panel.cursor();
  if (cursor.shown && cursor.row >= 0 && cursor.row < pc98::kTextRows && cursor.column >= 0 &&
      cursor.column < pc98::kTextColumns) {
    next = (frames / kCursorPhaseFrames + 1) * kCursorPhaseFrames;
  }
  if (any_blinking(panel)) next = std::min(next, next_blink_turn(frames));
  return next;
}

}  // namespace host
