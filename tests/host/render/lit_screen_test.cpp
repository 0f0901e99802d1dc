#include "host/render/lit_screen.hpp"

#include <gtest/gtest.h>

#include <type_traits>
#include <vector>

#include "fixtures/fake_panel.hpp"
#include "host/render/render.hpp"

namespace host {
namespace {

TEST(LitScreen, BlinkingTextAndTheCursorAreShownLitWhereverTheRunEnded) {
  testing::FakePanel panel;
  panel.put_text(0, 1, "bye");
  panel.put_attr(0, 1, 0xA3);  // shown, blinking
  // The fake's cursor is shown, at the top left cell.
  std::vector<uint8_t> lit(kFrameBytes), shown(kFrameBytes);
  render_frame(panel, lit.data());  // frame 0: blink and cursor both lit
  for (uint64_t frames : {uint64_t{0}, uint64_t{23}, uint64_t{24}, uint64_t{47}, uint64_t{71},
                          uint64_t{72}, uint64_t{95}, uint64_t{96 + 80}}) {
    panel.frames_ = frames;
    const pc98::Screen last = lit_screen(panel.screen());
    EXPECT_TRUE(pc98::blink_visible(last.frames)) << frames;
    EXPECT_TRUE(cursor_lit(last.frames)) << frames;
    EXPECT_GE(last.frames, frames) << "the picture never goes back in time";
    EXPECT_LE(last.frames, frames + kCursorPhaseFrames) << "no later than the next lit phase";
    render_frame(last, shown.data());
    EXPECT_EQ(shown, lit) << frames;
  }
  // What the machine shows otherwise is the machine's, and no key reaches
  // it through the kept picture: it has no controls.
  const pc98::Screen last = lit_screen(panel.screen());
  EXPECT_EQ(last.chars, panel.text_chars());
  EXPECT_EQ(last.plane(2), panel.graphics_plane(2));
  static_assert(!std::is_base_of_v<pc98::Controls, pc98::Screen>);
}

}  // namespace
}  // namespace host
