// When the picture next changes by itself: the blinking text's turns.
#include "host/run/blink_flip.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

#include "fixtures/fake_panel.hpp"
#include "machine/text_cell.hpp"

namespace host {
namespace {

using testing::FakePanel;

// Each case puts its cells on a fresh panel and asks at which frame count the picture next turns.
// A period shows blinking text for its first kBlinkShownFrames and hides it for the rest, so the
// answer is the end of the current part, counted from frame 0 and not from now: five frames into
// the third period it is two periods plus kBlinkShownFrames.
TEST(BlinkFlip, TheNextTurnOfAnyShownBlinkingCellWhereverItIs) {
  constexpr uint8_t kBlinking = pc98::kAttrBlink | pc98::kAttrShown | 0xE0;  // white
  const struct Case {
    const char* what;
    uint64_t frames;
    std::function<void(FakePanel&)> put;
    uint64_t next;
  } cases[] = {
      {"nothing blinks", 10, [](FakePanel&) {}, pc98::kNever},
      {"the first cell, shown", 10, [&](FakePanel& p) { p.put_attr(0, 0, kBlinking); },
       pc98::kBlinkShownFrames},
      {"the last cell, hidden", 80,
       [&](FakePanel& p) { p.put_attr(pc98::kTextColumns - 1, pc98::kTextRows - 1, kBlinking); },
       pc98::kBlinkPeriodFrames},
      {"a cell in the middle, a later period", 2 * pc98::kBlinkPeriodFrames + 5,
       [&](FakePanel& p) { p.put_attr(37, 12, kBlinking); },
       2 * pc98::kBlinkPeriodFrames + pc98::kBlinkShownFrames},
      {"blinking but secret", 10, [](FakePanel& p) { p.put_attr(5, 5, pc98::kAttrBlink); },
       pc98::kNever},
      {"shown, not blinking, beside secret blinking", 10,
       [](FakePanel& p) {
         // The two bits stand in neighbouring cells, so a search that joins the bits of several
         // cells before testing them would find a blink here that no cell has.
         p.put_attr(5, 5, pc98::kAttrShown);
         p.put_attr(6, 5, pc98::kAttrBlink);
       },
       pc98::kNever},
      {"both bits in the unused odd byte", 10,
       [&](FakePanel& p) { p.put_attr_byte(2 * 41 + 1, kBlinking); }, pc98::kNever},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakePanel panel;
    // With the cursor hidden, only the attributes put by the case can decide the answer.
    panel.cursor_.shown = false;
    panel.frames_ = c.frames;
    c.put(panel);
    EXPECT_EQ(next_blink_flip(panel), c.next);
  }
}

}  // namespace
}  // namespace host
