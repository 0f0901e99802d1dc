// When a host shows its neutral face: the screen's own state says when an
// idle DOS prompt stands alone on it, through a whole run of the game (the
// boss key twice, the farewell) and for the rule's edges on a panel set by
// hand.
#include "host/render/screen_looks.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <variant>
#include <vector>

#include "fixtures/fake_panel.hpp"
#include "game/game.hpp"
#include "host/run/player.hpp"
#include "host/run/scenario.hpp"

namespace host {
namespace {

constexpr uint64_t kMs = pc98::kNanosPerMilli;

// The machine time of every retrace at which the judgement changed.
class Watcher final : public pc98::Host {
 public:
  explicit Watcher(ScenarioPlayer& player) : player_(player) {}
  uint64_t next_event() override { return player_.next_time(); }
  uint64_t advance(pc98::Panel& panel, uint64_t target) override {
    return player_.advance(panel, target);
  }
  void frame(pc98::Panel& panel) override {
    const bool now = shows_idle_prompt(panel.screen());
    if (now != shown_) changes.push_back(panel.now());
    shown_ = now;
  }
  std::vector<uint64_t> changes;

 private:
  ScenarioPlayer& player_;
  bool shown_ = false;
};

TEST(ScreenLooks, OnlyTheBossScreenLooksLikeAnIdlePrompt) {
  // Title, play, the boss key, back, the boss key again, then XFER: the
  // farewell ends the program.
  auto parsed = parse_scenario(
      "500ms tap RETURN\n720ms tap ESC\n1120ms tap RETURN\n1170ms press SPACE\n"
      "1420ms tap ESC\n1520ms release SPACE\n1620ms tap XFER\n",
      "boss.scn");
  ASSERT_TRUE(parsed.ok());
  ScenarioPlayer player(*parsed);
  Watcher watcher(player);
  pc98::Computer computer(pc98::Settings{});
  const pc98::RunResult result = computer.run(watcher, porutanga::program_entry, "");
  ASSERT_EQ(result.end, pc98::RunResult::End::Exit);

  // Shown from the first retrace after each ESC, gone by the first after
  // RETURN and after XFER: two spans, each within a frame (17.7 ms) of its
  // key.
  ASSERT_EQ(watcher.changes.size(), 4u);
  const uint64_t keys[] = {720 * kMs, 1120 * kMs, 1420 * kMs, 1620 * kMs};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_GT(watcher.changes[i], keys[i]) << "change " << i;
    EXPECT_LT(watcher.changes[i], keys[i] + 30 * kMs) << "change " << i;
  }
  // The farewell's screen is not a prompt either.
  EXPECT_FALSE(shows_idle_prompt(computer.panel().screen()));
}

// A panel whose palette and graphics screen the test sets.
class Panel final : public testing::FakePanel {
 public:
  uint8_t palette(int number) const override { return palette_[number]; }
  bool graphics_shown() const override { return graphics_; }
  uint8_t palette_[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  bool graphics_ = true;
};

TEST(ScreenLooks, ThePromptAloneWithTheCursorAfterItAndNothingInSight) {
  struct Case {
    const char* what;
    std::string prompt;  // on row `row`, the cursor after it unless moved
    int row = 0;
    bool cursor_shown = true;
    int cursor_shift = 0;
    const char* other = nullptr;  // text on row 10
    bool footer = true;           // the function-key line on row 24
    bool dots = false;            // the cave in the planes
    bool colours = false;         // the palette as drawn, not black
    bool graphics = true;
    bool expected;
  };
  const Case cases[] = {
      {"the boss screen", "A:\\>", 0, true, 0, nullptr, true, true, false, true, true},
      {"without the function-key line", "A:\\>", 0, true, 0, nullptr, false, true, false, true,
       true},
      {"another drive and folder", "C:\\GAMES\\PC98>", 3, true, 0, nullptr, true, false, false,
       true, true},
      {"the cursor hidden (play)", "A:\\>", 0, false, 0, nullptr, true, true, false, true, false},
      {"the cursor elsewhere", "A:\\>", 0, true, 2, nullptr, true, false, false, true, false},
      {"more text", "A:\\>", 0, true, 0, "SCORE:00000", true, false, false, true, false},
      {"the cave in colour", "A:\\>", 0, true, 0, nullptr, true, true, true, true, false},
      {"colours, nothing drawn", "A:\\>", 0, true, 0, nullptr, true, false, true, true, true},
      {"the graphics screen off", "A:\\>", 0, true, 0, nullptr, true, true, true, false, true},
      {"no backslash", "A:>", 0, true, 0, nullptr, true, false, false, true, false},
      {"no drive", ":\\>", 0, true, 0, nullptr, true, false, false, true, false},
      {"text, not a prompt", "presented by.", 1, true, 0, nullptr, true, false, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Panel panel;
    panel.put_text(0, c.row, c.prompt);
    const int length = static_cast<int>(c.prompt.size());
    panel.cursor_ = pc98::Cursor{length + c.cursor_shift, c.row, c.cursor_shown};
    if (c.other != nullptr) panel.put_text(10, 10, c.other);
    if (c.footer) panel.put_text(0, 24, " 1C   2CDIR  3");
    if (c.dots) std::fill(panel.plane(0) + 80 * 96, panel.plane(0) + 80 * 112, uint8_t{0xFF});
    if (c.colours) {
      for (int n = 0; n < 8; ++n) panel.palette_[n] = static_cast<uint8_t>(n);
    }
    panel.graphics_ = c.graphics;
    EXPECT_EQ(shows_idle_prompt(panel.screen()), c.expected);
  }
}

TEST(ScreenLooks, GraphicsInSightAreDotsInAColourOrALitBackground) {
  struct Case {
    const char* what;
    bool dots;
    uint8_t background, colour;  // palette 0, and palettes 1..7
    bool shown;
    bool expected;
  };
  for (const Case& c : {
           Case{"the title screen: nothing drawn", false, 0, 7, true, false},
           Case{"a game's cave", true, 0, 7, true, true},
           Case{"the cave behind a black palette", true, 0, 0, true, false},
           Case{"the graphics screen off", true, 0, 7, false, false},
           Case{"a lit background", false, 4, 0, true, true},
       }) {
    SCOPED_TRACE(c.what);
    Panel panel;
    if (c.dots) panel.plane(1)[80 * 300] = 0x0F;
    panel.palette_[0] = c.background;
    for (int n = 1; n < 8; ++n) panel.palette_[n] = c.colour;
    panel.graphics_ = c.shown;
    EXPECT_EQ(graphics_in_sight(panel), c.expected);
  }
}

}  // namespace
}  // namespace host
