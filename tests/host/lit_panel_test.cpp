#include "host/render/lit_panel.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "host/render/render.hpp"
#include "host/testing/fake_panel.hpp"

namespace host {
namespace {

TEST(LitPanel, BlinkingTextAndTheCursorAreShownLitWhereverTheRunEnded) {
  testing::FakePanel panel;
  panel.put_text(0, 1, "bye");
  panel.put_attr(0, 1, 0xA3);  // shown, blinking
  // The fake's cursor is shown, at the top left cell.
  std::vector<uint8_t> lit(kFrameBytes), shown(kFrameBytes);
  render_frame(panel, lit.data());  // frame 0: blink and cursor both lit
  for (uint64_t frames : {uint64_t{0}, uint64_t{23}, uint64_t{24}, uint64_t{47}, uint64_t{71},
                          uint64_t{72}, uint64_t{95}, uint64_t{96 + 80}}) {
    panel.frames_ = frames;
    const LitPanel last(panel);
    EXPECT_TRUE(pc98::blink_visible(last.frames())) << frames;
    EXPECT_TRUE(cursor_lit(last.frames())) << frames;
    EXPECT_GE(last.frames(), frames) << "the picture never goes back in time";
    EXPECT_LE(last.frames(), frames + kCursorPhaseFrames) << "no later than the next lit phase";
    render_frame(last, shown.data());
    EXPECT_EQ(shown, lit) << frames;
  }
  // What the machine shows otherwise is the machine's, and keys reach it no
  // more.
  const LitPanel last(panel);
  EXPECT_EQ(last.text_chars(), panel.text_chars());
  LitPanel touched(panel);
  touched.set_key(0x34, true);
  touched.power_off();
  EXPECT_FALSE(panel.key_held(0x34));
  EXPECT_FALSE(panel.powered_off);
}

}  // namespace
}  // namespace host
