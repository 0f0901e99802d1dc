// The sound device's renderer against the synthesizer rendering in one go:
// the same samples for the same beeper changes, however the device's
// buffers fall against the host's wakes, and when the host runs late only
// the samples then due are missing.
#include "host/audio/beeper_stream.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "host/audio/sdl_beeper.hpp"
#include "host/run/wake_plan.hpp"

namespace host {
namespace {

constexpr double kClock = 1996800.0;
constexpr uint64_t kMs = 1000 * 1000;
constexpr size_t kBuffer = SdlBeeper::kBufferSamples;

struct Change {
  uint64_t time;
  bool on;
  uint16_t count;
};

// A game's sounds: a tune's notes with gaps, a note rewritten with its own
// count, a count of 0, a tone too high to carry, the game-over bells.
const std::vector<Change>& changes() {
  static const std::vector<Change> list = [] {
    std::vector<Change> c;
    const uint16_t tune[] = {3604, 3211, 2862, 2702, 2407, 2145, 1911, 1804};
    uint64_t t = 3 * kMs;
    for (uint16_t count : tune) {
      c.push_back({t, true, count});
      c.push_back({t + 40 * kMs, true, count});
      c.push_back({t + 90 * kMs + 333, false, count});
      t += 107 * kMs + 17;
    }
    c.push_back({t, true, 0});
    c.push_back({t + 30 * kMs, true, 3});
    c.push_back({t + 35 * kMs, true, 1200});
    c.push_back({t + 80 * kMs, false, 1200});
    for (int bell = 0; bell < 3; ++bell) {
      t += 130 * kMs;
      c.push_back({t, true, 4000});
      c.push_back({t + 100 * kMs, false, 4000});
    }
    return c;
  }();
  return list;
}

uint64_t time_of_sample(uint64_t sample) {
  return (sample * 1000000000ull + kAudioRate - 1) / kAudioRate;
}

// The synthesizer in one go, `volume` applied as the device hears it.
std::vector<int16_t> expected(size_t samples, int volume) {
  BeeperSynth synth(kAudioRate);
  for (const Change& c : changes()) synth.change(c.time, c.on, c.count, kClock);
  std::vector<int16_t> out;
  synth.render_until(time_of_sample(samples), out);
  for (int16_t& s : out) {
    s = static_cast<int16_t>(int32_t{s} * volume * volume / (kMaxVolume * kMaxVolume));
  }
  return out;
}

// How the host and the device meet. The host hands the changes over and
// how far it got every `step` of machine time, each hand-over `late` on
// the wall clock after that machine time stood there (machine time 0
// stands for wall time `start`: a steady clock counts from long before);
// the device takes a buffer of `buffer` samples each time its clock comes
// round, up to `jitter` - 1 ms late.
struct Meeting {
  uint64_t step;
  uint64_t late;
  size_t buffer;
  uint64_t jitter;
  uint64_t start = 0;
};

// `stalled(k)`: the host has not woken since before buffer k.
template <typename Stalled>
std::vector<int16_t> through_the_device(size_t samples, const Meeting& m, int volume,
                                        const Stalled& stalled) {
  BeeperStream stream(kAudioRate);
  stream.set_volume(volume);
  size_t given = 0;
  uint64_t horizon = 0;
  const size_t buffers = samples / m.buffer;
  std::vector<int16_t> out(buffers * m.buffer);
  for (size_t k = 0; k < buffers; ++k) {
    const uint64_t wall =
        BeeperStream::kDelay + time_of_sample((k + 1) * m.buffer) + k % m.jitter * kMs;
    while (!stalled(k) && horizon + m.step + m.late <= wall) {
      horizon += m.step;
      while (given < changes().size() && changes()[given].time < horizon) {
        const Change& c = changes()[given++];
        stream.change(c.time, c.on, c.count, kClock);
      }
      stream.reach(horizon, horizon, m.start + horizon);
    }
    stream.render(out.data() + k * m.buffer, m.buffer, m.start + wall);
  }
  return out;
}

TEST(BeeperStream, TheDeviceGetsTheSynthesizersSamples) {
  const size_t samples = 300 * 512;  // 3.2 s: every change in the list
  ASSERT_LT(changes().back().time, time_of_sample(samples));
  constexpr uint64_t kFrame = 17 * kMs + 723 * 1000;  // the PC-9801's retrace period
  constexpr uint64_t kLatest = BeeperStream::kWakeMargin - kMs;
  const Meeting meetings[] = {
      {1 * kMs, 0, 512, 3},
      {11 * kMs, kMs, SdlBeeper::kBufferSamples, 3},
      {17 * kMs + 700, 2 * kMs, 512, 3},
      // The host hands over at the retraces, the latest a wake comes.
      {kFrame, kLatest, SdlBeeper::kBufferSamples, 3},
      {WakePlan::kSoundingLate, kLatest, SdlBeeper::kBufferSamples, 1},
      {WakePlan::kSoundingLate, kLatest, 512, 2},
      {kFrame, kLatest, SdlBeeper::kBufferSamples, 3, 5 * 3600 * 1000 * kMs},
  };
  for (int volume : {kMaxVolume, 37}) {
    for (const Meeting& m : meetings) {
      SCOPED_TRACE(testing::Message() << "volume " << volume << ", host step " << m.step
                                      << ", late " << m.late << ", buffer " << m.buffer);
      const std::vector<int16_t> want = expected(samples, volume);
      ASSERT_TRUE(std::any_of(want.begin(), want.end(), [](int16_t s) { return s > 1000; }));
      EXPECT_EQ(through_the_device(samples, m, volume, [](size_t) { return false; }), want);
    }
  }
}

TEST(BeeperStream, ALateHostLosesOnlyTheSamplesDueMeanwhile) {
  const size_t samples = 120 * 512;
  for (size_t buffer : {size_t{512}, size_t{SdlBeeper::kBufferSamples}}) {
    SCOPED_TRACE(testing::Message() << "buffer " << buffer);
    // The host sleeps through buffers [from, to): 64 ms.
    const size_t from = 20 * 512 / buffer, to = 26 * 512 / buffer;
    const std::vector<int16_t> want = expected(samples, kMaxVolume);
    const std::vector<int16_t> got =
        through_the_device(samples, {5 * kMs, 0, buffer, 1}, kMaxVolume,
                           [&](size_t k) { return k >= from && k < to; });
    const auto at = [&](size_t k) { return static_cast<ptrdiff_t>(k * buffer); };
    // Up to the stall, and from the buffer after it on, sample for sample:
    // the sound comes back as late as before and in phase.
    EXPECT_TRUE(std::equal(got.begin(), got.begin() + at(from), want.begin()));
    EXPECT_TRUE(std::equal(got.begin() + at(to), got.end(), want.begin() + at(to)));
    // The buffers the host slept through are not all there.
    EXPECT_FALSE(std::equal(got.begin() + at(from), got.begin() + at(to), want.begin() + at(from)));
    EXPECT_TRUE(std::any_of(want.begin() + at(to), want.end(), [](int16_t s) { return s != 0; }));
  }
}

TEST(BeeperStream, NothingBeforeTheHostHasSaidHowFarItGot) {
  BeeperStream stream(kAudioRate);
  stream.change(0, true, 3604, kClock);
  std::vector<int16_t> out(kBuffer, 1);
  stream.render(out.data(), out.size(), 100 * kMs);
  EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](int16_t s) { return s == 0; }));
  stream.reach(200 * kMs, 50 * kMs, 100 * kMs);
  stream.render(out.data(), out.size(), 100 * kMs + BeeperStream::kDelay);
  EXPECT_TRUE(std::any_of(out.begin(), out.end(), [](int16_t s) { return s != 0; }));
}

// When the device next needs the machine further on than a horizon: the
// first of its asks, at the pace of its shortest gaps, that would render
// past what the machine has made, a wake's margin before it; nothing to go
// by before it has asked at a steady pace.
TEST(BeeperStream, TheDeviceSaysWhenItNeedsTheMachineFurther) {
  // In step: the k-th ask (from 0) at kDelay past its buffer's end.
  const auto in_step = [](uint64_t k) {
    return BeeperStream::kDelay + time_of_sample((k + 1) * kBuffer);
  };
  const std::vector<uint64_t> steady = {in_step(0), in_step(1), in_step(2), in_step(3), in_step(4)};
  struct Case {
    const char* what;
    std::vector<uint64_t> asks;  // wall times
    uint64_t horizon;
    uint64_t asks_on;  // the ask that needs more, counted from the last; 0: none to tell
  };
  const Case cases[] = {
      {"no ask yet", {}, 0, 0},
      {"fewer asks than the pace is taken from", {in_step(0), in_step(1), in_step(2)}, 0, 0},
      {"the next ask needs more", steady, time_of_sample(5 * kBuffer) + 1, 1},
      {"the next ask is covered, the one after not", steady, time_of_sample(6 * kBuffer), 2},
      {"covered three asks on", steady, time_of_sample(8 * kBuffer), 4},
      {"the pace is the shortest gap",
       {in_step(0), in_step(1), in_step(2), in_step(3) - kMs, in_step(4)},
       time_of_sample(5 * kBuffer) + 1,
       1},
      {"a device filling its own queue gives no pace",
       {in_step(0), in_step(1), in_step(2), in_step(2) + kMs, in_step(4)},
       0,
       0},
      {"a device closed meanwhile starts afresh",
       {in_step(0), in_step(1), in_step(2), in_step(3), in_step(4), in_step(4) + 500 * kMs},
       0,
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BeeperStream stream(kAudioRate);
    stream.change(0, true, 3604, kClock);
    // The host far ahead: every buffer is rendered in full.
    stream.reach(10 * 1000 * kMs, 0, 0);
    std::vector<int16_t> out(kBuffer);
    uint64_t shortest = pc98::kNever;
    for (size_t i = 0; i < c.asks.size(); ++i) {
      stream.render(out.data(), out.size(), c.asks[i]);
      if (i > 0) shortest = std::min(shortest, c.asks[i] - c.asks[i - 1]);
    }
    const uint64_t expected =
        c.asks_on == 0 ? pc98::kNever
                       : c.asks.back() + c.asks_on * shortest - BeeperStream::kWakeMargin;
    EXPECT_EQ(stream.needed_by(c.horizon), expected);
    stream.forget_asks();
    EXPECT_EQ(stream.needed_by(c.horizon), pc98::kNever) << "forgotten";
  }
}

// A device that asks before its time gets its samples after as much
// silence, so that they stay kDelay behind the clock and none is cut short;
// a little early (its asks jitter) changes nothing.
TEST(BeeperStream, ADeviceAskingEarlyGetsItsSamplesAfterSilence) {
  constexpr uint64_t kSlack = BeeperStream::kAheadSlack;
  for (uint64_t early : {kSlack / 2, 5 * kMs, 15 * kMs}) {
    SCOPED_TRACE(testing::Message() << "early by " << early << " ns");
    BeeperStream stream(kAudioRate);
    for (const Change& c : changes()) stream.change(c.time, c.on, c.count, kClock);
    stream.reach(10 * 1000 * kMs, 0, 0);
    const std::vector<int16_t> want = expected(200 * kBuffer, kMaxVolume);
    std::vector<int16_t> got(kBuffer);
    // In step up to buffer 20, then one ask `early`, then in step again.
    for (uint64_t k = 0; k < 20; ++k) {
      stream.render(got.data(), kBuffer, BeeperStream::kDelay + time_of_sample((k + 1) * kBuffer));
    }
    const uint64_t wall = BeeperStream::kDelay + time_of_sample(21 * kBuffer) - early;
    stream.render(got.data(), kBuffer, wall);
    // It should end where the clock, kDelay behind, stands.
    const auto due =
        static_cast<size_t>((time_of_sample(21 * kBuffer) - early) * kAudioRate / (1000 * kMs));
    const size_t lead = early > kSlack ? 21 * kBuffer - due : 0;
    EXPECT_TRUE(std::all_of(got.begin(), got.begin() + static_cast<ptrdiff_t>(lead),
                            [](int16_t s) { return s == 0; }));
    EXPECT_TRUE(std::equal(got.begin() + static_cast<ptrdiff_t>(lead), got.end(),
                           want.begin() + 20 * kBuffer));
    EXPECT_EQ(stream.rendered_until(), time_of_sample(21 * kBuffer - lead));
  }
}

}  // namespace
}  // namespace host
