/*
 * Checks the picture kept after a run ends: LastScreen copies what a panel shows but moves its
 * frame count on to where blinking text is lit, and input given to it does not reach the panel.
 */
#if defined(PORUTANGA_HAVE_SDL)

#include "host/window/last_screen.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "host/render/render.hpp"
#include "host/testing/fake_panel.hpp"

namespace host {
namespace {

TEST(LastScreen, BlinkingTextIsShownLitWhereverTheRunEnded) {
  testing::FakePanel panel;
  panel.put_text(0, 1, "bye");
  panel.put_attr(0, 1, 0xA3);  // shown, blinking
  std::vector<uint8_t> lit(kFrameBytes), shown(kFrameBytes);
  render_frame(panel, lit.data());  // frame 0: the lit phase
  for (uint64_t frames :
       {uint64_t{0}, uint64_t{71}, uint64_t{72}, uint64_t{95}, uint64_t{96 + 80}}) {
    // The bounds follow a 96-frame cycle that is dark from frame 72: 72 may move on to 96, and 176
    // to 192.
    panel.frames_ = frames;
    const LastScreen last(panel);
    EXPECT_TRUE(pc98::blink_visible(last.frames())) << frames;
    EXPECT_GE(last.frames(), frames);
    EXPECT_LT(last.frames(), frames + 96 - 72 + 1) << "no later than the next lit phase";
    render_frame(last, shown.data());
    EXPECT_EQ(shown, lit) << frames;
  }
  // What the machine shows otherwise is the machine's, and keys reach it no
  // more.
  const LastScreen last(panel);
  EXPECT_EQ(last.text_chars(), panel.text_chars());
  LastScreen touched(panel);
  // These calls go to the copy, so the panel's own key and power state must stay as they were.
  touched.set_key(0x34, true);
  touched.power_off();
  EXPECT_FALSE(panel.key_held(0x34));
  EXPECT_FALSE(panel.powered_off);
}

}  // namespace
}  // namespace host

#endif
