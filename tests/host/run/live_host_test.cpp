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
#include "host/audio/beeper_stream.hpp"
#include "host/audio/synth.hpp"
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

// ----------------------------------------------------------------- sound

// A host whose sound device the test plays too: the device asks for a
// buffer whenever its own clock comes round, from the beeper's changes as
// the loop hands them over by then; the host wakes `late` after each time
// it sleeps until.
class SoundingHost final : public LiveHost {
 public:
  static constexpr size_t kBuffer = 1024;
  // `gap`: between the device's asks (0: a buffer's worth of the clock),
  // every third of them `jitter` off it and every other third twice that
  // (later, or earlier when negative); `told`: the device says when it
  // asks next (else the changes go over kSoundingLate after each event).
  SoundingHost(ScenarioPlayer* player, uint64_t gap, int64_t jitter, bool told, uint64_t late)
      : LiveHost(
            {}, [this] { return clock; }, player, nullptr),
        gap_(gap),
        jitter_(jitter),
        told_(told),
        late_(late) {}

  struct Ask {
    uint64_t from, to;  // the stream's next sample before and after it
    std::vector<int16_t> samples;
  };
  uint64_t clock = kStart;
  int wakes = 0;
  std::vector<Ask> asks;
  BeeperSynth straight{kAudioRate};  // every change, as the --wav file gets them

 private:
  void wait(uint64_t until, uint64_t wall) override {
    const uint64_t woken = std::max(wall, until) + late_;
    // The device's asks meanwhile, each with what had been handed over.
    for (;;) {
      const uint64_t ask = next_ask();
      if (ask > woken) break;
      Ask a{sample_of(stream_.rendered_until()), 0, std::vector<int16_t>(kBuffer)};
      stream_.render(a.samples.data(), kBuffer, ask);
      a.to = sample_of(stream_.rendered_until());
      asks.push_back(std::move(a));
    }
    clock = woken;
    ++wakes;
  }
  bool take_input(pc98::Panel&, uint64_t, uint64_t) override { return false; }
  // A picture that changes at every other retrace, as the flight's steps
  // and scrolls let the window sleep through one: the retraces between
  // need no wake for the picture.
  bool show(pc98::Panel& panel) override {
    const pc98::Screen screen = panel.screen();
    return screen.frames % 2 == 0;
  }
  void unseen(pc98::Panel&) override {}
  void hand_sound(uint64_t horizon, uint64_t machine, uint64_t wall) override {
    stream_.reach(horizon, machine, wall);
  }
  bool sounding() const override { return true; }
  uint64_t sound_needed_by(uint64_t horizon) const override {
    return told_ ? stream_.needed_by(horizon) : pc98::kNever;
  }
  void beeper(uint64_t time, bool on, uint16_t count) override {
    stream_.change(time, on, count, kClockHz);
    straight.change(time, on, count, kClockHz);
  }

  // In step with the clock at kDelay behind it, from the first buffer on.
  uint64_t next_ask() const {
    const auto k = static_cast<uint64_t>(asks.size()) + 1;
    const uint64_t on_time =
        gap_ == 0 ? time_of_sample(k * kBuffer) : time_of_sample(kBuffer) + (k - 1) * gap_;
    const int64_t off = static_cast<int64_t>(k % 3) * jitter_;
    return static_cast<uint64_t>(static_cast<int64_t>(kStart + BeeperStream::kDelay + on_time) +
                                 off);
  }
  static uint64_t time_of_sample(uint64_t sample) {
    return (sample * pc98::kNanosPerSecond + kAudioRate - 1) / kAudioRate;
  }
  static uint64_t sample_of(uint64_t time) { return time * kAudioRate / pc98::kNanosPerSecond; }

  static constexpr double kClockHz = 1996800.0;
  BeeperStream stream_{kAudioRate};
  uint64_t gap_;
  int64_t jitter_;
  bool told_;
  uint64_t late_;
};

// Every buffer from the first that sounds on holds the next of the
// beeper's own samples, a whole buffer of them; for a device that asks
// faster than the clock, after as much silence as it asked early by (up to
// a whole buffer). None cut short, none left out.
void expect_every_sample_in_time(SoundingHost& host, bool asks_early) {
  const auto silent = [](auto from, auto to) {
    return std::all_of(from, to, [](int16_t s) { return s == 0; });
  };
  const auto first = std::find_if(host.asks.begin(), host.asks.end(), [&](const auto& a) {
    return !silent(a.samples.begin(), a.samples.end());
  });
  ASSERT_NE(first, host.asks.end()) << "nothing sounded";
  ASSERT_GT(host.asks.size(), 100u);
  std::vector<int16_t> want;
  host.straight.render_until(host.asks.back().to * pc98::kNanosPerSecond / kAudioRate + 1, want);
  uint64_t at = first->from;
  int late_starts = 0;
  for (auto a = first; a != host.asks.end(); ++a) {
    const auto n = static_cast<size_t>(a - host.asks.begin());
    ASSERT_EQ(a->from, at) << "ask " << n << " left samples out";
    ASSERT_LE(a->to - a->from, SoundingHost::kBuffer) << "ask " << n;
    const auto lead = static_cast<ptrdiff_t>(SoundingHost::kBuffer - (a->to - a->from));
    if (lead > 0) ++late_starts;
    ASSERT_TRUE(silent(a->samples.begin(), a->samples.begin() + lead)) << "ask " << n;
    ASSERT_LE(a->to, want.size());
    ASSERT_TRUE(std::equal(a->samples.begin() + lead, a->samples.end(),
                           want.begin() + static_cast<ptrdiff_t>(a->from)))
        << "ask " << n << " has other samples";
    at = a->to;
  }
  if (!asks_early) {
    EXPECT_EQ(late_starts, 0) << "a device in step waits for nothing";
  }
}

TEST(LiveHostSound, TheDeviceGetsEverySampleAndTheHostWakesWhenItNeedsThem) {
  // The title (silent), then play with the ship's sounds.
  const std::string game = "1500ms tap RETURN\n1600ms press SPACE\n2400ms release SPACE\n4s end\n";
  struct Device {
    const char* what;
    uint64_t gap;
    int64_t jitter;
  };
  constexpr auto kJitter = static_cast<int64_t>(BeeperStream::kAheadSlack / 3);
  const Device devices[] = {
      {"in step with the clock", 0, 0},
      {"in step, up to 2 ms late", 0, static_cast<int64_t>(kMs)},
      {"in step, a little early", 0, -kJitter},
      {"asking every 21 ms (SDL's dummy and disk drivers)", 21 * kMs, 0},
  };
  for (const Device& d : devices) {
    SCOPED_TRACE(d.what);
    int wakes[2] = {};
    for (bool told : {false, true}) {
      ScenarioPlayer player = player_for(game);
      // Waking a little less than BeeperStream::kWakeMargin late.
      SoundingHost host(&player, d.gap, d.jitter, told, BeeperStream::kWakeMargin - kMs);
      (void)run_game(host);
      expect_every_sample_in_time(host, d.gap != 0);
      wakes[told ? 1 : 0] = host.wakes;
    }
    // Told when the device asks, the host sleeps through the events whose
    // changes the next ask does not need yet.
    EXPECT_LT(wakes[1], wakes[0] * 9 / 10);
  }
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
