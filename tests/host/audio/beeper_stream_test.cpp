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

}  // namespace
}  // namespace host
