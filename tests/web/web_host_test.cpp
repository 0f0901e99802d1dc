// The browser host's rules, against a page whose clock the test moves: live
// play follows the wall clock and acts on keys when they come, replays
// reach the machine at exactly the headless runner's times, pictures and
// sound go out when they should.
#include "host/web/web_host.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

#include "fixtures/fake_panel.hpp"
#include "fixtures/host_steps.hpp"
#include "game/game.hpp"
#include "host/headless/runner.hpp"

namespace host::web {
namespace {

using testing::Event;
using testing::GameRun;
using testing::player_for;
using testing::run_game;
using testing::step;

constexpr uint64_t kMs = pc98::kNanosPerMilli;
constexpr uint8_t kSpace = 0x34;
constexpr uint8_t kReturn = 0x1C;
constexpr uint8_t kEsc = 0x00;

// A page whose wall clock moves only when the host waits (or the test says).
class FakePage final : public Page {
 public:
  double clock = 5000.0;
  std::vector<double> waits;
  std::vector<double> turns;  // the wall clock at the end of each wait
  double oversleep = 0.0;     // the next wait takes this much longer (a background tab)
  bool shape_four_by_three = false;
  bool sound = true;
  int presents = 0;
  int width = 0, height = 0;
  std::vector<uint8_t> shown;     // the picture as the page shows it
  std::vector<host::Area> areas;  // the last present's changed areas
  bool follow_text = false;
  std::string text;  // the text screen with the last picture, when followed
  std::vector<std::pair<bool, std::string>> disguises;
  std::vector<int16_t> played;

  // Input that the person gives at wall time `at`.
  void arrive(double at, Input input) {
    arrivals_.emplace_back(at, input);
    std::stable_sort(arrivals_.begin(), arrivals_.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
  }

  double now_ms() override { return clock; }
  void wait(double ms) override {
    EXPECT_GE(ms, 0.0);
    waits.push_back(ms);
    const double start = clock;
    const double until = start + ms + oversleep;
    oversleep = 0.0;
    clock = until;
    // Input already there ends the wait at once, input during it early.
    for (const auto& [at, input] : arrivals_) {
      if (at <= until) {
        clock = std::max(start, at);
        break;
      }
    }
    turns.push_back(clock);
  }
  void take_input(std::vector<Input>& out) override {
    while (!arrivals_.empty() && arrivals_.front().first <= clock) {
      out.push_back(arrivals_.front().second);
      arrivals_.erase(arrivals_.begin());
    }
  }
  bool four_by_three() override { return shape_four_by_three; }
  // Keeps what the page shows as a canvas would: only the changed areas
  // are copied, the whole picture at a new size.
  void present(const uint8_t* rgba, int w, int h, const std::vector<host::Area>& changed) override {
    ++presents;
    const bool resized = w != width || h != height;
    width = w;
    height = h;
    areas = changed;
    const size_t pitch = static_cast<size_t>(w) * 4;
    if (resized) shown.assign(rgba, rgba + pitch * static_cast<size_t>(h));
    for (const host::Area& a : changed) {
      for (int y = a.y; y < a.y + a.h; ++y) {
        const size_t at = static_cast<size_t>(y) * pitch + static_cast<size_t>(a.x) * 4;
        std::copy(rgba + at, rgba + at + static_cast<size_t>(a.w) * 4,
                  shown.begin() + static_cast<ptrdiff_t>(at));
      }
    }
  }
  bool text_wanted() override { return follow_text; }
  void show_text(const std::string& rows) override { text = rows; }
  void disguise(bool on, const char* title) override { disguises.emplace_back(on, title); }
  bool sound_wanted() override { return sound; }
  void play(const int16_t* samples, size_t count) override {
    played.insert(played.end(), samples, samples + count);
  }

 private:
  std::vector<std::pair<double, Input>> arrivals_;
};

Input key(uint8_t code, bool held) { return Input{Input::Kind::Key, code, held}; }

// ------------------------------------------------------------- live play

TEST(WebHostLive, WaitsInThePageUntilTheWallClockReachesTheTarget) {
  FakePage page;
  WebHost host(page, nullptr);
  testing::FakePanel panel;
  EXPECT_EQ(host.next_event(), pc98::kNever);
  EXPECT_EQ(step(host, panel, 10 * kMs), 10 * kMs);
  EXPECT_DOUBLE_EQ(page.clock, 5010.0);
  EXPECT_EQ(step(host, panel, 17 * kMs), 17 * kMs);
  EXPECT_DOUBLE_EQ(page.clock, 5017.0);
  EXPECT_FALSE(panel.powered_off);
}

TEST(WebHostLive, AKeyEndsTheWaitAndIsHeldFromThen) {
  FakePage page;
  WebHost host(page, nullptr);
  testing::FakePanel panel;
  step(host, panel, 10 * kMs);
  page.arrive(5014.0, key(kSpace, true));
  EXPECT_EQ(step(host, panel, 20 * kMs), 14 * kMs);
  EXPECT_TRUE(panel.controls().key_held(kSpace));
  EXPECT_DOUBLE_EQ(page.clock, 5014.0);
  page.arrive(5016.5, key(kSpace, false));
  EXPECT_EQ(step(host, panel, 20 * kMs), 16500 * pc98::kNanosPerMicro);
  EXPECT_FALSE(panel.controls().key_held(kSpace));
  EXPECT_EQ(step(host, panel, 20 * kMs), 20 * kMs);
}

TEST(WebHostLive, AKeyThatCameMeanwhileActsJustAfterNow) {
  FakePage page;
  WebHost host(page, nullptr);
  testing::FakePanel panel;
  step(host, panel, 10 * kMs);
  page.arrive(page.clock, key(kReturn, true));
  EXPECT_EQ(step(host, panel, 20 * kMs), 10 * kMs + 1);
  EXPECT_TRUE(panel.controls().key_held(kReturn));
}

TEST(WebHostLive, LosingTheKeyboardReleasesEveryKey) {
  FakePage page;
  WebHost host(page, nullptr);
  testing::FakePanel panel;
  page.arrive(5001.0, key(kSpace, true));
  page.arrive(5001.0, key(kReturn, true));
  step(host, panel, 10 * kMs);
  ASSERT_TRUE(panel.controls().key_held(kSpace) && panel.controls().key_held(kReturn));
  page.arrive(5003.0, Input{Input::Kind::ReleaseAll});
  step(host, panel, 10 * kMs);
  EXPECT_FALSE(panel.controls().key_held(kSpace));
  EXPECT_FALSE(panel.controls().key_held(kReturn));
}

TEST(WebHostLive, StopSwitchesOff) {
  FakePage page;
  WebHost host(page, nullptr);
  testing::FakePanel panel;
  page.arrive(5002.0, Input{Input::Kind::Stop});
  EXPECT_EQ(step(host, panel, 10 * kMs), 2 * kMs);
  EXPECT_TRUE(panel.powered_off);
  EXPECT_TRUE(host.stopped());
}

TEST(WebHostLive, KeyCodesOutsideTheMatrixAreIgnored) {
  FakePage page;
  WebHost host(page, nullptr);
  testing::FakePanel panel;
  page.arrive(5001.0, key(0x80, true));
  EXPECT_EQ(step(host, panel, 10 * kMs), 10 * kMs);  // nothing happened: no early return
}

TEST(WebHostLive, AfterAStallTheMachineGoesOnFromWhereItIsInsteadOfRacing) {
  FakePage page;
  WebHost host(page, nullptr);
  testing::FakePanel panel;
  step(host, panel, 10 * kMs);
  page.oversleep = 500.0;  // the tab was in the background
  EXPECT_EQ(step(host, panel, 20 * kMs), 20 * kMs);
  EXPECT_DOUBLE_EQ(page.clock, 5520.0);
  // From here the wall clock counts from the stall's end: the next 10 ms
  // of machine time take 10 ms again.
  page.waits.clear();
  EXPECT_EQ(step(host, panel, 30 * kMs), 30 * kMs);
  EXPECT_EQ(page.waits, std::vector<double>{10.0});
}

TEST(WebHostLive, ASmallLagIsCaughtUp) {
  FakePage page;
  WebHost host(page, nullptr);
  testing::FakePanel panel;
  step(host, panel, 10 * kMs);
  page.oversleep = 50.0;
  step(host, panel, 20 * kMs);  // the wall clock is at 70 ms of machine time
  page.waits.clear();
  step(host, panel, 40 * kMs);
  step(host, panel, 60 * kMs);
  step(host, panel, 70 * kMs);
  EXPECT_TRUE(page.waits.empty()) << "70 ms of machine time were due already";
  step(host, panel, 80 * kMs);
  EXPECT_EQ(page.waits, std::vector<double>{10.0});
}

TEST(WebHostLive, AMachineThatCannotKeepUpStillGivesTheBrowserItsTurns) {
  FakePage page;
  WebHost host(page, nullptr);
  testing::FakePanel panel;
  constexpr double kWork = 12.0;  // the machine's own work for 10 ms of machine time
  uint64_t target = 0;
  for (int i = 0; i < 50; ++i) {
    page.clock += kWork;
    target += 10 * kMs;
    step(host, panel, target);
  }
  // It fell behind (by 2 ms a step)...
  EXPECT_GT(page.clock - 5000.0, 590.0);
  // ...and still the page had its thread back every so often.
  ASSERT_GE(page.turns.size(), 2u);
  double gap = 0.0;
  for (size_t i = 1; i < page.turns.size(); ++i) {
    gap = std::max(gap, page.turns[i] - page.turns[i - 1]);
  }
  EXPECT_LE(gap, WebHost::kLongestBusyMs + kWork);
  EXPECT_LE(page.clock - page.turns.back(), WebHost::kLongestBusyMs + kWork);
}

// ---------------------------------------------------------------- replays

// The times the headless runner returns for the same script and targets.
std::vector<uint64_t> headless_times(const std::string& script,
                                     const std::vector<uint64_t>& targets) {
  ScenarioPlayer player = player_for(script);
  HeadlessHost host(player, 3600 * pc98::kNanosPerSecond);
  testing::FakePanel panel;
  std::vector<uint64_t> times;
  for (uint64_t target : targets) {
    if (target <= panel.now_) target = panel.now_ + 1;
    times.push_back(step(host, panel, target));
  }
  return times;
}

std::vector<uint64_t> web_times(const std::string& script, const std::vector<uint64_t>& targets,
                                double speed, FakePage& page, testing::FakePanel& panel) {
  ScenarioPlayer player = player_for(script);
  WebHost host(page, &player, Pace{speed});
  std::vector<uint64_t> times;
  for (uint64_t target : targets) {
    if (target <= panel.now_) target = panel.now_ + 1;
    times.push_back(step(host, panel, target));
  }
  return times;
}

const std::string kScript =
    "0 press RETURN\n45ms release RETURN\n100ms tap SPACE 30ms\n+0 press ESC\n";
const std::vector<uint64_t> kTargets = {10 * kMs, 20 * kMs,  30 * kMs,  50 * kMs,
                                        60 * kMs, 117 * kMs, 140 * kMs, 200 * kMs};

TEST(WebHostReplay, ReachesTheMachineAtTheHeadlessRunnersTimesAtAnyPace) {
  const auto expected = headless_times(kScript, kTargets);
  for (double speed : {1.0, 4.0, 0.0}) {
    FakePage page;
    testing::FakePanel panel;
    EXPECT_EQ(web_times(kScript, kTargets, speed, page, panel), expected) << "speed " << speed;
    EXPECT_TRUE(panel.controls().key_held(0x00)) << "ESC at 100ms";
    EXPECT_FALSE(panel.controls().key_held(kSpace));
  }
}

TEST(WebHostReplay, TakesTheWallClockTimeThePaceSays) {
  FakePage page;
  testing::FakePanel panel;
  web_times(kScript, kTargets, 4.0, page, panel);
  EXPECT_DOUBLE_EQ(page.clock, 5000.0 + 200.0 / 4.0);
  FakePage fast;
  testing::FakePanel other;
  web_times(kScript, kTargets, 0.0, fast, other);
  EXPECT_DOUBLE_EQ(fast.clock, 5000.0);
}

TEST(WebHostReplay, ThePersonsKeysDoNotChangeIt) {
  FakePage page;
  testing::FakePanel panel;
  page.arrive(5005.0, key(kSpace, true));
  page.arrive(5006.0, key(0x3C, true));
  page.arrive(5007.0, Input{Input::Kind::ReleaseAll});
  EXPECT_EQ(web_times(kScript, kTargets, 1.0, page, panel), headless_times(kScript, kTargets));
  EXPECT_FALSE(panel.controls().key_held(0x3C));
  EXPECT_TRUE(panel.controls().key_held(0x00));
}

TEST(WebHostReplay, StopSwitchesOff) {
  FakePage page;
  testing::FakePanel panel;
  ScenarioPlayer player = player_for(kScript);
  WebHost host(page, &player, Pace{1.0});
  page.arrive(5015.0, Input{Input::Kind::Stop});
  step(host, panel, 10 * kMs);
  step(host, panel, 30 * kMs);
  EXPECT_TRUE(panel.powered_off);
  EXPECT_TRUE(host.stopped());
}

TEST(WebHostReplay, MaxTimeSwitchesOffAsTheHeadlessRunnerDoes) {
  FakePage page;
  testing::FakePanel panel;
  ScenarioPlayer player = player_for("5s end\n");
  WebHost host(page, &player, Pace{0.0, 2 * pc98::kNanosPerSecond});
  EXPECT_EQ(step(host, panel, 1500 * kMs), 1500 * kMs);
  EXPECT_FALSE(panel.powered_off);
  EXPECT_EQ(step(host, panel, 2500 * kMs), 2000 * kMs);
  EXPECT_TRUE(panel.powered_off);
  EXPECT_TRUE(host.timed_out());
}

TEST(WebHostReplay, EndSwitchesOff) {
  FakePage page;
  testing::FakePanel panel;
  ScenarioPlayer player = player_for("30ms end\n");
  WebHost host(page, &player, Pace{1.0});
  EXPECT_EQ(host.next_event(), 30 * kMs);
  EXPECT_EQ(step(host, panel, 50 * kMs), 30 * kMs);
  EXPECT_TRUE(panel.powered_off);
  EXPECT_FALSE(host.timed_out());
  EXPECT_FALSE(host.stopped());
}

// The game under a script: RETURN starts it, SPACE sinks the ship, ESC
// hides it, RETURN brings it back.
const std::string kGame =
    "500ms tap RETURN\n560ms press SPACE\n800ms release SPACE\n900ms tap ESC\n"
    "1200ms tap RETURN\n1500ms end\n";

TEST(WebHostReplay, TheGameRunsExactlyAsHeadless) {
  ScenarioPlayer headless_player = player_for(kGame);
  HeadlessHost headless(headless_player, 3600 * pc98::kNanosPerSecond);
  const GameRun expected = run_game(headless);
  ASSERT_EQ(expected.end, pc98::RunResult::End::PowerOff);
  ASSERT_GT(expected.events.size(), 1000u);
  for (double speed : {1.0, 0.0}) {
    FakePage page;
    ScenarioPlayer player = player_for(kGame);
    WebHost web(page, &player, Pace{speed});
    web.set_timer_clock(1996800.0);
    const GameRun run = run_game(web);
    EXPECT_EQ(run.end, pc98::RunResult::End::PowerOff) << "speed " << speed;
    EXPECT_TRUE(run.events == expected.events) << "speed " << speed << ": the traces differ";
    EXPECT_EQ(run.screen, expected.screen) << "speed " << speed;
    EXPECT_GT(page.presents, 0);
  }
}

TEST(WebHostPicture, TheBossScreenTellsThePageToLookPlainAndRETURNBringsItsFaceBack) {
  // Live: RETURN starts the game, ESC hides it, RETURN brings it back.
  FakePage page;
  page.arrive(5500.0, key(kReturn, true));
  page.arrive(5600.0, key(kReturn, false));
  page.arrive(5750.0, key(kEsc, true));
  page.arrive(5800.0, key(kEsc, false));
  page.arrive(6200.0, key(kReturn, true));
  page.arrive(6300.0, key(kReturn, false));
  page.arrive(6600.0, Input{Input::Kind::Stop});
  WebHost web(page, nullptr);
  run_game(web);
  const std::vector<std::pair<bool, std::string>> expected = {{true, "MS-DOS Prompt"},
                                                              {false, "MS-DOS Prompt"}};
  EXPECT_EQ(page.disguises, expected);
}

TEST(WebHostLive, TheGameFollowsTheWallClock) {
  FakePage page;
  page.arrive(5500.0, key(kReturn, true));
  page.arrive(5600.0, key(kReturn, false));
  page.arrive(6000.0, Input{Input::Kind::Stop});
  WebHost web(page, nullptr);
  const GameRun run = run_game(web);
  EXPECT_EQ(run.end, pc98::RunResult::End::PowerOff);
  EXPECT_TRUE(web.stopped());
  EXPECT_DOUBLE_EQ(page.clock, 6000.0);
  ASSERT_FALSE(run.events.empty());
  // A second of the wall clock is a second of machine time, counted from
  // the machine's first question to the host, a moment after power-on.
  EXPECT_LE(std::get<0>(run.events.back()), 1010 * kMs);
  EXPECT_GE(std::get<0>(run.events.back()), 990 * kMs);
  // The game started: its status line is in row 4 of the text screen.
  const std::string row4 = run.screen.substr(2 * 80 * 4, 2 * 80);
  EXPECT_NE(row4.find('S'), std::string::npos);
}

// ---------------------------------------------------------------- picture

TEST(WebHostPicture, ShownAtTheFirstRetraceAndThenOnlyWhenItChanges) {
  FakePage page;
  WebHost host(page, nullptr);
  testing::FakePanel panel;
  host.frame(panel);
  EXPECT_EQ(page.presents, 1);
  EXPECT_EQ(page.width, 640);
  EXPECT_EQ(page.height, 400);
  host.frame(panel);
  EXPECT_EQ(page.presents, 1);
  panel.put_text(0, 0, "A:\\>");
  host.frame(panel);
  EXPECT_EQ(page.presents, 2);
}

TEST(WebHostPicture, APageThatFollowsTheTextGetsItWithEachPicture) {
  FakePage page;
  WebHost host(page, nullptr);
  testing::FakePanel panel;
  panel.put_text(0, 0, "A:\\>");
  host.frame(panel);
  EXPECT_EQ(page.text, "");  // not asked for: no text
  page.follow_text = true;
  panel.put_text(2, 3, "GO");
  host.frame(panel);
  std::string rows = "A:\\>\n\n\n  GO\n";
  for (int row = 4; row < 25; ++row) rows += '\n';
  EXPECT_EQ(page.text, rows);
  host.frame(panel);  // unchanged: no new picture, the same text
  EXPECT_EQ(page.presents, 2);
}

TEST(WebHostPicture, TheFourByThreeShapeHas480Lines) {
  FakePage page;
  WebHost host(page, nullptr);
  testing::FakePanel panel;
  host.frame(panel);
  page.shape_four_by_three = true;
  host.frame(panel);  // unchanged picture, new shape
  EXPECT_EQ(page.presents, 2);
  EXPECT_EQ(page.width, 640);
  EXPECT_EQ(page.height, 480);
}

TEST(WebHostPicture, AFastReplayShowsAPictureAFrameOfTheWallClock) {
  FakePage page;
  ScenarioPlayer player = player_for("");
  WebHost host(page, &player, Pace{0.0});
  testing::FakePanel panel;
  host.frame(panel);
  panel.put_text(0, 0, "1");
  host.frame(panel);
  panel.put_text(0, 0, "2");
  host.frame(panel);
  EXPECT_EQ(page.presents, 1);
  page.clock += 20.0;
  host.frame(panel);  // nothing new since, but the last change is not shown yet
  EXPECT_EQ(page.presents, 2);
  host.frame(panel);
  EXPECT_EQ(page.presents, 2);
}

// The page is handed only what changed, and what it then shows is the
// whole picture drawn afresh, at either shape, live or in a fast replay
// (whose pictures come less often than the changes).
TEST(WebHostPicture, OnlyTheChangedAreasGoToThePageAndItShowsTheWholePicture) {
  constexpr uint8_t kWhite = 0xE1;  // white, shown
  struct Case {
    bool four_by_three;
    double pace;
  };
  for (const Case c : {Case{false, 1.0}, Case{true, 1.0}, Case{false, 0.0}, Case{true, 0.0}}) {
    SCOPED_TRACE(::testing::Message() << "4:3 " << c.four_by_three << ", pace " << c.pace);
    FakePage page;
    page.shape_four_by_three = c.four_by_three;
    ScenarioPlayer player = player_for("");
    WebHost host(page, c.pace == 0.0 ? &player : nullptr, Pace{c.pace});
    testing::FakePanel panel;
    panel.put_text(0, 0, "A:\\>");
    host.frame(panel);
    const int whole = page.width * page.height;
    for (int n = 0; n < 6; ++n) {
      panel.put_text(10 + n, 12, "X");
      panel.put_attr(10 + n, 12, kWhite);
      panel.plane(n % 3)[80 * (100 + 40 * n) + 5] = 0xF0;
      host.frame(panel);
      page.clock += 7.0;
    }
    page.clock += 20.0;
    host.frame(panel);
    std::vector<uint8_t> frame(kFrameBytes);
    render_frame(panel, frame.data());
    std::vector<uint8_t> expected = frame;
    if (c.four_by_three) {
      const Scaler shape(1, true);
      expected.resize(static_cast<size_t>(shape.width() * shape.height() * 4));
      shape.scale(frame.data(), expected.data(), shape.width() * 4);
    }
    EXPECT_TRUE(page.shown == expected);
    // One cell's change: a few lines of one text row, not the picture.
    panel.put_text(40, 20, "Y");
    panel.put_attr(40, 20, kWhite);
    page.clock += 20.0;
    host.frame(panel);
    int area = 0;
    for (const host::Area& a : page.areas) {
      area += a.w * a.h;
      EXPECT_GE(a.y, c.four_by_three ? 20 * 16 * 480 / 400 - 1 : 20 * 16);
      EXPECT_LE(a.y + a.h, c.four_by_three ? 21 * 16 * 480 / 400 + 1 : 21 * 16);
    }
    EXPECT_GT(area, 0);
    EXPECT_LT(area, whole / 100);
  }
}

// Counts the lit pixels of the text cell at (column, row) of a frame.
class Capture final : public Page {
 public:
  double now_ms() override { return 0.0; }
  void wait(double) override {}
  void take_input(std::vector<Input>&) override {}
  bool four_by_three() override { return false; }
  void present(const uint8_t* rgba, int, int, const std::vector<host::Area>&) override {
    picture.assign(rgba, rgba + kFrameBytes);
  }
  bool sound_wanted() override { return false; }
  void play(const int16_t*, size_t) override {}

  int lit(int column, int row) const {
    int n = 0;
    for (int y = 16 * row; y < 16 * row + 16; ++y) {
      for (int x = 8 * column; x < 8 * column + 8; ++x) {
        const size_t at = static_cast<size_t>((y * kFrameWidth + x) * kFrameBytesPerPixel);
        n += picture[at] + picture[at + 1] + picture[at + 2] > 0 ? 1 : 0;
      }
    }
    return n;
  }
  std::vector<uint8_t> picture;
};

class BlinkPanel final : public testing::FakePanel {
 public:
  uint64_t frames() const override { return frame_count; }
  uint64_t frame_count = 0;
};

TEST(WebHostPicture, TheLastPictureShowsBlinkingTextWhateverThePhase) {
  Capture page;
  WebHost host(page, nullptr);
  BlinkPanel panel;
  panel.put_text(0, 0, "bye");
  panel.put_attr(0, 0, 0xE3);  // white, blinking, shown
  panel.frame_count = 90;      // in the hidden quarter of the blink
  host.frame(panel);
  ASSERT_EQ(page.lit(0, 0), 0) << "the blink should hide it during the run";
  host.finish(panel);
  EXPECT_GT(page.lit(0, 0), 0);
}

TEST(WebHostPicture, TheEndShowsTheFinalState) {
  FakePage page;
  WebHost host(page, nullptr);
  testing::FakePanel panel;
  host.frame(panel);
  panel.put_text(0, 0, "bye");  // written after the last retrace
  host.finish(panel);
  EXPECT_EQ(page.presents, 2);
}

// ------------------------------------------------------------------ sound

TEST(WebHostSound, TheBeepersSamplesGoOutAsMachineTimePasses) {
  FakePage page;
  WebHost host(page, nullptr);
  host.set_timer_clock(1996800.0);
  testing::FakePanel panel;
  host.beeper(0, true, 998);  // about 2 kHz
  step(host, panel, 10 * kMs);
  EXPECT_EQ(page.played.size(), 480u);  // 10 ms at 48 kHz
  EXPECT_NE(*std::max_element(page.played.begin(), page.played.end()), 0);
  page.sound = false;  // muted
  step(host, panel, 20 * kMs);
  EXPECT_EQ(page.played.size(), 480u);
  page.sound = true;  // the wave ran on meanwhile: no backlog comes out
  step(host, panel, 30 * kMs);
  EXPECT_EQ(page.played.size(), 960u);
}

// The page's sound builds a lead up again after running dry: while it can
// be heard the page wakes to hand it over (silence too) at most
// kSoundingLate after an event; muted, an idle title screen lets it sleep.
TEST(WebHostSound, WhileItCanBeHeardThePageIsFedOnTime) {
  for (bool heard : {true, false}) {
    FakePage page;
    page.sound = heard;
    page.arrive(7000.0, Input{Input::Kind::Stop});
    WebHost web(page, nullptr);
    web.set_timer_clock(1996800.0);
    run_game(web);
    // The longest stretch without a wake, from the title's first second on.
    double gap = 0.0;
    for (size_t i = 1; i < page.turns.size(); ++i) {
      if (page.turns[i - 1] >= 6000.0) gap = std::max(gap, page.turns[i] - page.turns[i - 1]);
    }
    constexpr double kTickMs = 10.0;
    const double late = static_cast<double>(WakePlan::kSoundingLate) / kMs;
    if (heard) {
      EXPECT_LE(gap, kTickMs + late);
      EXPECT_FALSE(page.played.empty());
    } else {
      EXPECT_GE(gap, static_cast<double>(WakePlan::kQuietSleep) / kMs);
    }
  }
}

TEST(WebHostSound, OnlyAtTheRealPace) {
  FakePage page;
  ScenarioPlayer player = player_for("");
  WebHost host(page, &player, Pace{4.0});
  host.set_timer_clock(1996800.0);
  testing::FakePanel panel;
  host.beeper(0, true, 998);
  step(host, panel, 40 * kMs);
  EXPECT_TRUE(page.played.empty());
}

}  // namespace
}  // namespace host::web
