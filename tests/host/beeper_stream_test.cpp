// The sound device's renderer against the synthesizer rendering in one go:
// the same samples for the same beeper changes, however the device's
// buffers fall against the host's wakes, and when the host runs late only
// the samples then due are missing.
#include "host/audio/beeper_stream.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace host {
namespace {

constexpr double kClock = 1996800.0;
constexpr uint64_t kMs = 1000 * 1000;
constexpr size_t kBuffer = 512;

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

// A host that runs the machine `step` at a time, handing over the changes
// and how far it got, and a device that takes a buffer each time its clock
// comes round (machine time stands for the same wall time), up to
// `jitter` - 1 ms late; `stalled(k)`: the host has not woken since before
// buffer k.
template <typename Stalled>
std::vector<int16_t> through_the_device(size_t buffers, uint64_t step, int volume, uint64_t jitter,
                                        const Stalled& stalled) {
  BeeperStream stream(kAudioRate);
  stream.set_volume(volume);
  size_t given = 0;
  uint64_t horizon = 0;
  std::vector<int16_t> out(buffers * kBuffer);
  for (size_t k = 0; k < buffers; ++k) {
    // The device's buffers come a little early or late against the clock.
    const uint64_t wall =
        BeeperStream::kDelay + time_of_sample((k + 1) * kBuffer) + k % jitter * kMs;
    const uint64_t machine = wall - 2 * kMs;  // the host runs behind the clock
    while (!stalled(k) && horizon < machine) {
      horizon += step;
      while (given < changes().size() && changes()[given].time < horizon) {
        const Change& c = changes()[given++];
        stream.change(c.time, c.on, c.count, kClock);
      }
      stream.reach(horizon, horizon, horizon);
    }
    stream.render(out.data() + k * kBuffer, kBuffer, wall);
  }
  return out;
}

TEST(BeeperStream, TheDeviceGetsTheSynthesizersSamples) {
  const size_t buffers = 300;  // 3.2 s: every change in the list
  ASSERT_LT(changes().back().time, time_of_sample(buffers * kBuffer));
  for (int volume : {kMaxVolume, 37}) {
    for (uint64_t step : {1 * kMs, 11 * kMs, 17 * kMs + 700}) {
      SCOPED_TRACE(testing::Message() << "volume " << volume << ", host step " << step);
      const std::vector<int16_t> want = expected(buffers * kBuffer, volume);
      ASSERT_TRUE(std::any_of(want.begin(), want.end(), [](int16_t s) { return s > 1000; }));
      EXPECT_EQ(through_the_device(buffers, step, volume, 3, [](size_t) { return false; }), want);
    }
  }
}

TEST(BeeperStream, ALateHostLosesOnlyTheSamplesDueMeanwhile) {
  const size_t buffers = 120;
  const size_t from = 20, to = 26;  // the host sleeps through these buffers
  const std::vector<int16_t> want = expected(buffers * kBuffer, kMaxVolume);
  const std::vector<int16_t> got = through_the_device(
      buffers, 5 * kMs, kMaxVolume, 1, [&](size_t k) { return k >= from && k < to; });
  const auto at = [](size_t k) { return static_cast<ptrdiff_t>(k * kBuffer); };
  // Up to the stall, and from the buffer after it on, sample for sample:
  // the sound comes back as late as before and in phase.
  EXPECT_TRUE(std::equal(got.begin(), got.begin() + at(from), want.begin()));
  EXPECT_TRUE(std::equal(got.begin() + at(to), got.end(), want.begin() + at(to)));
  // The buffers the host slept through are not all there.
  EXPECT_FALSE(std::equal(got.begin() + at(from), got.begin() + at(to), want.begin() + at(from)));
  EXPECT_TRUE(std::any_of(want.begin() + at(to), want.end(), [](int16_t s) { return s != 0; }));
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

}  // namespace
}  // namespace host
