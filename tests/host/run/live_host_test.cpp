// The paced loop every real-time host runs, through the smallest host that
// can plug into it: one that never sleeps, as a core called once a frame
// does, whose clock moves only when the loop waits (it jumps to the wake at
// once, or to the input that came first).
#include "host/run/live_host.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "fixtures/fake_panel.hpp"
#include "fixtures/host_steps.hpp"
#include "game/game.hpp"
#include "host/common/text_decode.hpp"
#include "host/headless/runner.hpp"

namespace host {
namespace {

using testing::Event;
using testing::player_for;
using testing::run_game;
using testing::step;

constexpr uint64_t kMs = pc98::kNanosPerMilli;
constexpr uint64_t kStart = 7000 * kMs;  // the host's clock when the run starts
constexpr uint8_t kSpace = 0x34;

class CoreHost final : public LiveHost {
 public:
  using LiveHost::Turn;
  explicit CoreHost(ScenarioPlayer* player = nullptr, Pace pace = {})
      : LiveHost(
            pace, [this] { return clock; }, player, nullptr) {}

  // A key at the host's clock `at`.
  void arrive(uint64_t at, uint8_t code, bool held) {
    arrivals.push_back({at, code, held});
    std::stable_sort(arrivals.begin(), arrivals.end(),
                     [](const Arrival& a, const Arrival& b) { return a.at < b.at; });
  }

  struct Arrival {
    uint64_t at;
    uint8_t code;
    bool held;
  };
  uint64_t clock = kStart;
  std::vector<Arrival> arrivals;
  std::vector<uint64_t> waits;  // the clock each wait was until
  Turn next_turn = Turn::Go;
  int shown = 0;
  int passed = 0;
  std::vector<uint64_t> horizons;
  std::string seen;  // every text screen shown, one after the other

 private:
  Turn attend(pc98::Panel&) override { return std::exchange(next_turn, Turn::Go); }
  void wait(uint64_t until, uint64_t wall) override {
    EXPECT_EQ(wall, clock);
    waits.push_back(until);
    clock = std::max(clock, until);
    if (!arrivals.empty() && arrivals.front().at < clock)
      clock = std::max(wall, arrivals.front().at);
  }
  bool take_input(pc98::Panel& panel, uint64_t at, uint64_t) override {
    bool acted = false;
    while (!arrivals.empty() && arrivals.front().at <= clock) {
      set_key(panel, arrivals.front().code, arrivals.front().held, at);
      arrivals.erase(arrivals.begin());
      acted = true;
    }
    return acted;
  }
  bool show(pc98::Panel& panel) override {
    ++shown;
    for (const std::string& row : decode_screen(panel.screen().chars)) seen += row + '\n';
    return true;
  }
  void unseen(pc98::Panel&) override { ++passed; }
  void hand_sound(uint64_t horizon, uint64_t, uint64_t) override { horizons.push_back(horizon); }
};

TEST(LiveHost, WhatFellDueRunsBeforeTheInputThatCameMeanwhile) {
  // The key came at `key` ms on the host's clock (from the start); the
  // machine asks to go on to 20 ms.
  struct Case {
    uint64_t key;
    uint64_t reached;
    uint64_t clock_after;
  };
  const Case cases[] = {
      {14, 14, 14},  // in the wait: taken at once, at its time
      {20, 20, 20},  // at the wake: the events up to it run first
      {25, 20, 20},  // after it: not yet
  };
  for (const Case& c : cases) {
    CoreHost host;
    testing::FakePanel panel;
    host.arrive(kStart + c.key * kMs, kSpace, true);
    EXPECT_EQ(step(host, panel, 20 * kMs), c.reached * kMs) << "key at " << c.key;
    EXPECT_EQ(host.clock, kStart + c.clock_after * kMs) << "key at " << c.key;
    EXPECT_EQ(panel.controls().key_held(kSpace), c.key < 20) << "key at " << c.key;
  }
}

TEST(LiveHost, TheSoundIsHandedOverUpToWhereTheMachineGoes) {
  CoreHost host;
  testing::FakePanel panel;
  host.arrive(kStart + 4 * kMs, kSpace, true);
  step(host, panel, 10 * kMs);
  step(host, panel, 20 * kMs);
  // Before the wait up to the machine's next event, then where it went:
  // the key's time, then the event.
  EXPECT_EQ(host.horizons, (std::vector<uint64_t>{10 * kMs, 4 * kMs, 20 * kMs, 20 * kMs}));
}

TEST(LiveHost, AHostThatStoodStillGoesOnFromWhereTheMachineIs) {
  CoreHost host;
  testing::FakePanel panel;
  step(host, panel, 10 * kMs);
  host.clock += 5000 * kMs;  // suspended, a terminal too small
  host.next_turn = CoreHost::Turn::Resumed;
  host.waits.clear();
  EXPECT_EQ(step(host, panel, 20 * kMs), 20 * kMs);
  EXPECT_EQ(host.waits, std::vector<uint64_t>{kStart + 5010 * kMs + 10 * kMs});
}

TEST(LiveHost, SwitchedOffWhereTheClockStands) {
  CoreHost host;
  testing::FakePanel panel;
  step(host, panel, 10 * kMs);
  host.clock += 3 * kMs;
  host.next_turn = CoreHost::Turn::Off;
  EXPECT_EQ(step(host, panel, 20 * kMs), 13 * kMs);
  EXPECT_TRUE(panel.powered_off);
}

TEST(LiveHost, AScriptStopsTheMachineWhereTheHeadlessRunnerDoesAndTimesOutAtTheLimit) {
  const std::string script = "0 press RETURN\n45ms release RETURN\n100ms tap SPACE 30ms\n";
  const std::vector<uint64_t> targets = {10 * kMs, 50 * kMs, 117 * kMs, 140 * kMs, 300 * kMs};
  // Where the headless runner stops, and its next event from there.
  std::vector<std::pair<uint64_t, uint64_t>> expected;
  {
    ScenarioPlayer player = player_for(script);
    HeadlessHost headless(player, 200 * kMs);
    testing::FakePanel panel;
    for (uint64_t target : targets) {
      step(headless, panel, target);
      expected.emplace_back(panel.now_, headless.next_event());
    }
    ASSERT_TRUE(headless.timed_out());
  }
  for (double speed : {1.0, 0.0}) {
    ScenarioPlayer player = player_for(script);
    CoreHost host(&player, LiveHost::Pace{speed, 200 * kMs});
    testing::FakePanel panel;
    std::vector<std::pair<uint64_t, uint64_t>> stops;
    for (uint64_t target : targets) {
      step(host, panel, target);
      stops.emplace_back(panel.now_, host.next_event());
    }
    EXPECT_EQ(stops, expected) << "speed " << speed;
    EXPECT_TRUE(panel.powered_off) << "speed " << speed;
    EXPECT_TRUE(host.timed_out()) << "speed " << speed;
    // Flat out, the host's clock never had to move.
    EXPECT_EQ(host.waits.empty(), speed == 0.0) << "speed " << speed;
  }
}

TEST(LiveHost, AHostThatNeverSleepsPlaysTheGameAsHeadless) {
  const std::string game =
      "500ms tap RETURN\n560ms press SPACE\n800ms release SPACE\n900ms tap ESC\n"
      "1200ms tap RETURN\n1500ms end\n";
  ScenarioPlayer headless_player = player_for(game);
  HeadlessHost headless(headless_player, pc98::kNever);
  const std::vector<Event> expected = run_game(headless).events;
  ASSERT_GT(expected.size(), 1000u);
  ScenarioPlayer player = player_for(game);
  CoreHost core(&player);
  EXPECT_TRUE(run_game(core).events == expected) << "the traces differ";
  // A second and a half of machine time on the host's own clock, waited
  // for from the machine's first question (a moment after power-on), and
  // the pictures the retraces brought.
  EXPECT_LE(core.clock, kStart + 1500 * kMs);
  EXPECT_GE(core.clock, kStart + 1490 * kMs);
  EXPECT_GT(core.shown, 0);
  EXPECT_FALSE(core.waits.empty());
}

// ------------------------------------------------------------------ taps

TEST(LiveHostTaps, AReleaseBeforeTheProgramReadTheKeyIsHeldUntilJustAfterItsRead) {
  constexpr uint64_t kNotYet = pc98::kNever;
  // The key goes down at 2 ms and up at 3 ms, the machine's events come
  // every 10 ms; `read`: the program reads the key's group by then (ms;
  // kNotYet: never). `up`: when the machine sees the key go up.
  struct Case {
    Taps taps;
    uint64_t read;
    uint64_t up;
  };
  const Case cases[] = {
      {Taps::kHold, 5, 20},                 // at the first event after the read
      {Taps::kHold, 2, 3},                  // read while down: up when let go
      {Taps::kHold, kNotYet, 250 + 3 + 7},  // never read: up after the longest hold
      {Taps::kPoll, 5, 3},                  // the machine's own polling
  };
  for (const Case& c : cases) {
    CoreHost host(nullptr, LiveHost::Pace{1.0, pc98::kNever, c.taps});
    testing::FakePanel panel;
    host.arrive(kStart + 2 * kMs, kSpace, true);
    host.arrive(kStart + 3 * kMs, kSpace, false);
    uint64_t up = 0;
    bool read = false;
    for (uint64_t target = 10 * kMs; up == 0 && target <= 400 * kMs;) {
      const uint64_t reached = step(host, panel, target);
      if (!read && c.read != kNotYet && reached >= c.read * kMs) {
        panel.read_group_of(kSpace);
        read = true;
      }
      if (!panel.controls().key_held(kSpace)) up = reached;
      if (reached == target) target += 10 * kMs;
    }
    EXPECT_EQ(up, c.up * kMs) << "read at " << c.read << ", taps " << static_cast<int>(c.taps);
  }
}

// The game itself, a 10 ms tap at each of these times after RETURN: → fires
// (the shot's 》 shows) and ESC hides it behind the prompt, however the tap
// falls between the game's reads; the machine's own polling misses most.
TEST(LiveHostTaps, ATenMillisecondTapOfRightFiresAndOfEscHides) {
  struct Key {
    uint8_t code;
    const char* shows;
  };
  const Key keys[] = {{0x3C, "》"}, {0x00, "A:\\>"}};
  for (const Key& key : keys) {
    int missed_polling = 0;
    for (uint64_t at = 700; at < 780; at += 10) {
      for (Taps taps : {Taps::kHold, Taps::kPoll}) {
        ScenarioPlayer player = player_for("1500ms end\n");
        CoreHost core(&player, LiveHost::Pace{1.0, pc98::kNever, taps});
        core.arrive(kStart + 500 * kMs, 0x1C, true);  // RETURN
        core.arrive(kStart + 600 * kMs, 0x1C, false);
        core.arrive(kStart + at * kMs, key.code, true);
        core.arrive(kStart + (at + 10) * kMs, key.code, false);
        (void)run_game(core);
        const bool shown = core.seen.find(key.shows) != std::string::npos;
        if (taps == Taps::kHold) {
          EXPECT_TRUE(shown) << key.shows << ", the tap at " << at << " ms";
        } else if (!shown) {
          ++missed_polling;
        }
      }
    }
    if (key.code == 0x3C) {
      EXPECT_GT(missed_polling, 0) << "polling caught every tap of →";
    }
  }
}

}  // namespace
}  // namespace host
