#include "host/audio/synth.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "fixtures/scratch_path.hpp"
#include "game/game.hpp"
#include "host/audio/wav.hpp"
#include "host/cli/options.hpp"
#include "host/headless/runner.hpp"

namespace host {
namespace {

constexpr double kClock = 1996800.0;
constexpr uint64_t kMs = 1000 * 1000;
constexpr uint64_t kSecond = 1000 * kMs;
constexpr uint16_t kCount554 = 3604;  // the tune's first note at 1.9968 MHz

// Frequency from the sign changes between two sample indices.
double crossing_frequency(const std::vector<int16_t>& s, size_t from, size_t to, int rate) {
  int crossings = 0;
  size_t first = 0, last = 0;
  int previous = 0;
  for (size_t i = from; i < to; ++i) {
    int sign = s[i] > 0 ? 1 : s[i] < 0 ? -1 : 0;
    if (sign == 0) continue;
    if (previous != 0 && sign != previous) {
      if (crossings == 0) first = i;
      last = i;
      ++crossings;
    }
    previous = sign;
  }
  if (crossings < 2) return 0.0;
  // Half a period between crossings.
  return (crossings - 1) / 2.0 * rate / static_cast<double>(last - first);
}

// Magnitude of one frequency in the samples (a single DFT bin).
double magnitude(const std::vector<int16_t>& s, size_t from, size_t to, double hz, int rate) {
  double re = 0, im = 0;
  for (size_t i = from; i < to; ++i) {
    double w = 2 * std::numbers::pi * hz * static_cast<double>(i) / rate;
    re += s[i] * std::cos(w);
    im += s[i] * std::sin(w);
  }
  return std::hypot(re, im) / static_cast<double>(to - from);
}

std::vector<int16_t> render(BeeperSynth& synth, uint64_t until) {
  std::vector<int16_t> out;
  synth.render_until(until, out);
  return out;
}

TEST(BeeperSynth, RendersRateSamplesASecondOfMachineTime) {
  for (int rate : {48000, 44100, 12000}) {
    BeeperSynth synth(rate);
    std::vector<int16_t> out;
    synth.render_until(kSecond, out);
    EXPECT_EQ(out.size(), static_cast<size_t>(rate));
    synth.render_until(kSecond, out);  // nothing new
    EXPECT_EQ(out.size(), static_cast<size_t>(rate));
    synth.render_until(kSecond + kSecond / 2, out);
    EXPECT_EQ(out.size(), static_cast<size_t>(rate + rate / 2));
    EXPECT_GE(synth.rendered_until(), kSecond + kSecond / 2);
  }
}

TEST(BeeperSynth, FrequencyIsTheClockOverTheCount) {
  EXPECT_NEAR(BeeperSynth::frequency(kCount554, kClock), 554.05, 0.01);
  EXPECT_NEAR(BeeperSynth::frequency(4436, 2457600.0), 554.01, 0.01);
  EXPECT_NEAR(BeeperSynth::frequency(0, kClock), kClock / 65536.0, 1e-9);
}

TEST(BeeperSynth, SoundsAtTheCountsFrequency) {
  struct Case {
    uint16_t count;
    double clock;
  };
  for (Case c :
       {Case{kCount554, kClock}, Case{998, kClock}, Case{7621, kClock}, Case{2347, 2457600.0}}) {
    BeeperSynth synth;
    synth.change(0, true, c.count, c.clock);
    auto out = render(synth, kSecond);
    double expected = c.clock / c.count;
    EXPECT_NEAR(crossing_frequency(out, 0, out.size(), kAudioRate), expected, expected * 0.002)
        << c.count;
  }
}

TEST(BeeperSynth, SilentWhileOffAndInTheOffsDuration) {
  BeeperSynth synth;
  synth.change(0, false, kCount554, kClock);
  synth.change(200 * kMs, true, kCount554, kClock);
  synth.change(400 * kMs, false, kCount554, kClock);
  auto out = render(synth, 600 * kMs);
  const size_t on = kAudioRate / 5, off = 2 * kAudioRate / 5, fade = kAudioRate / 1000 + 1;
  for (size_t i = 0; i < on; ++i) ASSERT_EQ(out[i], 0) << i;
  for (size_t i = off + fade; i < out.size(); ++i) ASSERT_EQ(out[i], 0) << i;
  EXPECT_NEAR(crossing_frequency(out, on, off, kAudioRate), 554.05, 554.05 * 0.01);
  // The switch is heard where it happened, to the sample.
  EXPECT_NE(out[on + 1], 0);
  EXPECT_NE(out[off - 1], 0);
}

TEST(BeeperSynth, RewritingTheSameCountChangesNothing) {
  BeeperSynth plain, rewritten;
  plain.change(0, true, kCount554, kClock);
  rewritten.change(0, true, kCount554, kClock);
  // The game sends its note again in every pass of its loop.
  for (uint64_t t = 1; t < 500 * kMs; t += 1237 * 1000) {
    rewritten.change(t, true, kCount554, kClock);
  }
  EXPECT_EQ(render(plain, 500 * kMs), render(rewritten, 500 * kMs));
}

TEST(BeeperSynth, PhaseRunsOnThroughASilence) {
  // The counter keeps counting while the buzzer is off: once the fade-in
  // is over, the tone is exactly where it would have been.
  BeeperSynth steady, gapped;
  steady.change(0, true, kCount554, kClock);
  gapped.change(0, true, kCount554, kClock);
  gapped.change(100 * kMs, false, kCount554, kClock);
  gapped.change(150 * kMs, true, kCount554, kClock);
  auto a = render(steady, 300 * kMs);
  auto b = render(gapped, 300 * kMs);
  const size_t settled = static_cast<size_t>(kAudioRate * 0.152);
  for (size_t i = settled; i < a.size(); ++i) ASSERT_EQ(a[i], b[i]) << i;
}

TEST(BeeperSynth, PhaseRunsOnThroughACountChange) {
  // A new count takes over from the phase the wave has reached: changed in
  // the middle of a low half, the wave stays low, where a restarted wave
  // would jump high.
  BeeperSynth old;
  old.change(0, true, 2000, kClock);
  auto reference = render(old, 200 * kMs);
  size_t i = kAudioRate / 10;
  while (!(reference[i - 3] < -7000 && reference[i + 3] < -7000)) ++i;

  BeeperSynth synth;
  synth.change(0, true, 2000, kClock);
  synth.change(i * kSecond / kAudioRate, true, 3000, kClock);
  auto out = render(synth, 200 * kMs);
  for (size_t j = i - 3; j < i; ++j) EXPECT_EQ(out[j], reference[j]) << j;
  for (size_t j = i; j <= i + 3; ++j) EXPECT_LT(out[j], -7000) << j;
  EXPECT_NEAR(crossing_frequency(out, i + 10, out.size(), kAudioRate), kClock / 3000, 1.0);
}

TEST(BeeperSynth, RenderingInPiecesGivesTheSameSamples) {
  BeeperSynth whole, pieces;
  for (BeeperSynth* s : {&whole, &pieces}) {
    s->change(10 * kMs, true, 998, kClock);
    s->change(30 * kMs, true, 1907, kClock);
    s->change(70 * kMs, false, 1907, kClock);
  }
  auto a = render(whole, 100 * kMs);
  std::vector<int16_t> b;
  for (uint64_t t = 0; t <= 100 * kMs; t += 333 * 1000) pieces.render_until(t, b);
  pieces.render_until(100 * kMs, b);
  EXPECT_EQ(a, b);
}

TEST(BeeperSynth, RenderingSampleBySampleGivesTheSameSamples) {
  // Long stretches of the wave come out whole; one sample at a time each is
  // worked out on its own. Low and high notes, the highest that can be
  // carried and one above it, a count of 0, other rates and clocks, fades
  // in and out, and a silence.
  struct Case {
    int rate;
    double clock;
    uint16_t first, second;
  };
  for (Case c : {Case{kAudioRate, kClock, kCount554, 998}, Case{kAudioRate, kClock, 65000, 0},
                 Case{kAudioRate, kClock, 84, 83}, Case{kAudioRate, kClock, 20, 7621},
                 Case{44100, 2457600.0, 4436, 2347}, Case{11025, kClock, 3001, 1907},
                 Case{kAudioRate, 0.0, kCount554, 998}}) {
    BeeperSynth whole(c.rate), single(c.rate);
    for (BeeperSynth* s : {&whole, &single}) {
      s->change(3 * kMs, true, c.first, c.clock);
      s->change(90 * kMs + 17, true, c.second, c.clock);
      s->change(150 * kMs, false, c.second, c.clock);
      s->change(150 * kMs + 400 * 1000, true, c.first, c.clock);
      s->change(230 * kMs, false, c.first, c.clock);
    }
    const auto a = render(whole, 300 * kMs);
    std::vector<int16_t> b;
    while (b.size() < a.size()) single.render_until(single.rendered_until() + 1, b);
    ASSERT_EQ(a, b) << c.rate << " " << c.clock << " " << c.first << " " << c.second;
    EXPECT_EQ(whole.rendered_until(), single.rendered_until());
  }
}

TEST(BeeperSynth, SkippingGoesOnAsRenderingWould) {
  // Skipped to a point, the synthesizer renders what it would have
  // rendered next had it rendered all the way: in a tone, in a fade in or
  // out, in a silence, across a count change and across several changes.
  constexpr uint64_t kUs = 1000;
  struct Case {
    uint64_t skip_to;
    const char* where;
  };
  for (Case c : {Case{20 * kMs, "in the tone"}, Case{3 * kMs + 300 * kUs, "fading in"},
                 Case{150 * kMs + 200 * kUs, "fading out"}, Case{180 * kMs, "in a silence"},
                 Case{90 * kMs + 17, "at the count change"}, Case{260 * kMs, "past everything"},
                 Case{0, "nowhere"}}) {
    BeeperSynth rendered, skipped;
    for (BeeperSynth* s : {&rendered, &skipped}) {
      s->change(3 * kMs, true, kCount554, kClock);
      s->change(90 * kMs + 17, true, 998, kClock);
      s->change(150 * kMs, false, 998, kClock);
      s->change(200 * kMs, true, 3001, kClock);
      s->change(201 * kMs, true, 84, kClock);
      s->change(230 * kMs, false, 84, kClock);
    }
    const auto all = render(rendered, 300 * kMs);
    skipped.skip_until(c.skip_to);
    std::vector<int16_t> rest;
    skipped.render_until(300 * kMs, rest);
    const size_t skipped_samples = all.size() - rest.size();
    ASSERT_LE(rest.size(), all.size()) << c.where;
    EXPECT_EQ(skipped_samples, skipped.samples_rendered() - rest.size()) << c.where;
    EXPECT_TRUE(
        std::equal(rest.begin(), rest.end(), all.begin() + static_cast<long>(skipped_samples)))
        << c.where;
    EXPECT_EQ(rendered.rendered_until(), skipped.rendered_until()) << c.where;
  }
}

TEST(BeeperSynth, BandLimitedEdgesKeepAliasesDown) {
  // A 4.2 kHz square: its 9th harmonic (37.6 kHz) would fold to 10.4 kHz
  // at a 48 kHz rate, at a ninth of the fundamental if the edges were hard.
  const uint16_t count = 478;
  const double f = kClock / count;
  BeeperSynth synth;
  synth.change(0, true, count, kClock);
  auto out = render(synth, kSecond);
  const double fundamental = magnitude(out, 0, out.size(), f, kAudioRate);
  const double third = magnitude(out, 0, out.size(), 3 * f, kAudioRate);
  const double alias = magnitude(out, 0, out.size(), kAudioRate - 9 * f, kAudioRate);
  EXPECT_GT(third, fundamental / 3 * 0.5);  // the harmonics in the band stay
  EXPECT_LT(alias, fundamental / 9 / 4) << alias / fundamental;
}

TEST(BeeperSynth, ToneAboveHalfTheRateIsSilent) {
  BeeperSynth synth;
  synth.change(0, true, 20, kClock);  // 99.8 kHz
  for (int16_t s : render(synth, 50 * kMs)) ASSERT_EQ(s, 0);
}

TEST(BeeperSynth, ChangesOutOfOrderTakeEffectAtOnce) {
  BeeperSynth synth;
  std::vector<int16_t> out;
  synth.render_until(100 * kMs, out);
  synth.change(50 * kMs, true, kCount554, kClock);  // already rendered past
  synth.render_until(200 * kMs, out);
  EXPECT_NE(out[kAudioRate / 10 + kAudioRate / 1000 + 5], 0);
  for (size_t i = 0; i < kAudioRate / 10; ++i) ASSERT_EQ(out[i], 0);
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

uint32_t le(const std::string& s, size_t at, int bytes) {
  uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i)
    v = v << 8 | static_cast<uint8_t>(s[at + static_cast<size_t>(i)]);
  return v;
}

TEST(WriteWav, WritesMonoSixteenBitPcm) {
  auto path = porutanga_test::scratch_path("synth_test.wav");
  std::vector<int16_t> samples = {0, 1, -1, 32767, -32768, 1234};
  auto written = write_wav(path.string(), samples, 48000);
  ASSERT_TRUE(written) << written.error().message;
  std::string wav = read_file(path);
  ASSERT_EQ(wav.size(), 44 + 2 * samples.size());
  EXPECT_EQ(wav.substr(0, 4), "RIFF");
  EXPECT_EQ(le(wav, 4, 4), 36 + 2 * samples.size());
  EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
  EXPECT_EQ(le(wav, 16, 4), 16u);
  EXPECT_EQ(le(wav, 20, 2), 1u);  // PCM
  EXPECT_EQ(le(wav, 22, 2), 1u);  // mono
  EXPECT_EQ(le(wav, 24, 4), 48000u);
  EXPECT_EQ(le(wav, 28, 4), 96000u);
  EXPECT_EQ(le(wav, 32, 2), 2u);
  EXPECT_EQ(le(wav, 34, 2), 16u);
  EXPECT_EQ(wav.substr(36, 4), "data");
  EXPECT_EQ(le(wav, 40, 4), 2 * samples.size());
  for (size_t i = 0; i < samples.size(); ++i) {
    EXPECT_EQ(static_cast<int16_t>(le(wav, 44 + 2 * i, 2)), samples[i]) << i;
  }
  std::filesystem::remove(path);
}

// A pipe cannot go back to fill in the sizes: each batch reaches the reader
// as it is made, under a header with the largest sizes, instead of the whole
// sound waiting in memory for the end of the run.
TEST(WriteWav, APipeGetsTheSoundAsItIsMade) {
  auto fifo = porutanga_test::scratch_path("synth_test_pipe");
  std::filesystem::remove(fifo);
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  int reader = -1;
  std::thread opener([&] { reader = ::open(fifo.c_str(), O_RDONLY); });
  WavFile wav;
  auto opened = wav.open(fifo.string(), 48000);
  opener.join();
  ASSERT_TRUE(opened) << opened.error().message;
  ASSERT_GE(reader, 0);
  const std::vector<int16_t> samples = {5, -5, 300};
  wav.append(samples);
  // Read before the run ends: all of it is there already.
  std::string got(44 + 2 * samples.size(), '\0');
  size_t have = 0;
  while (have < got.size()) {
    const ssize_t n = ::read(reader, got.data() + have, got.size() - have);
    ASSERT_GT(n, 0);
    have += static_cast<size_t>(n);
  }
  EXPECT_EQ(got.substr(0, 4), "RIFF");
  EXPECT_EQ(got.substr(36, 4), "data");
  EXPECT_EQ(le(got, 40, 4), 2 * WavFile::max_samples());
  EXPECT_EQ(le(got, 4, 4), 36 + 2 * WavFile::max_samples());
  for (size_t i = 0; i < samples.size(); ++i) {
    EXPECT_EQ(static_cast<int16_t>(le(got, 44 + 2 * i, 2)), samples[i]) << i;
  }
  auto finished = wav.finish();
  EXPECT_TRUE(finished) << finished.error().message;
  char more = 0;
  EXPECT_EQ(::read(reader, &more, 1), 0) << "nothing after the sound";
  ::close(reader);
  std::filesystem::remove(fifo);
}

TEST(WriteWav, FailureLeavesNoFile) {
  auto dir = porutanga_test::scratch_path("no_such_dir");
  std::filesystem::remove_all(dir);
  auto written = write_wav((dir / "x.wav").string(), {1, 2, 3}, 48000);
  ASSERT_FALSE(written.ok());
  EXPECT_NE(written.error().message.find("x.wav"), std::string::npos) << written.error().message;
  EXPECT_FALSE(std::filesystem::exists(dir));
}

// The beeper of a whole run, as the headless runner's --wav writes it.
std::vector<int16_t> game_sound(const std::string& name, std::vector<std::string> program_args) {
  // Named for this process: the debug and the sanitizer suites may run at
  // the same time on one machine.
  const auto dir = std::filesystem::temp_directory_path();
  const std::string stem = "porutanga_" + name + "_" + std::to_string(::getpid());
  const auto script = dir / (stem + ".scn");
  const auto wav = dir / (stem + ".wav");
  // RETURN on the title screen, then no key: the ship climbs into the roof
  // and the game ends with its five bells.
  std::ofstream(script) << "500ms tap RETURN\n8s end\n";
  std::vector<std::string> args = {"--headless", script.string(), "--wav", wav.string(), "--"};
  args.insert(args.end(), program_args.begin(), program_args.end());
  auto parsed = parse_options(args);
  EXPECT_TRUE(parsed.ok());
  if (!parsed.ok()) return {};
  EXPECT_EQ(run_headless(*parsed, porutanga::program_entry), 0);
  const std::string bytes = read_file(wav);
  std::filesystem::remove(script);
  std::filesystem::remove(wav);
  std::vector<int16_t> samples;
  for (size_t i = 44; i + 1 < bytes.size(); i += 2) {
    samples.push_back(static_cast<int16_t>(le(bytes, i, 2)));
  }
  return samples;
}

TEST(GameSound, TheFirstGameOpensWithTheTunesFirstNote) {
  const auto sound = game_sound("sound_on", {});
  ASSERT_GE(sound.size(), static_cast<size_t>(8 * kAudioRate - 1));
  size_t start = 0;
  while (start < sound.size() && sound[start] == 0) ++start;
  ASSERT_LT(start, sound.size()) << "no sound at all";
  EXPECT_GT(start, static_cast<size_t>(kAudioRate / 2)) << "sound before the game";
  // C#5, count 3604 at 1.9968 MHz, for 14 retraces (248 ms).
  EXPECT_NEAR(crossing_frequency(sound, start, start + kAudioRate / 5, kAudioRate), 554.0,
              554.0 * 0.01);
}

TEST(GameSound, MinusSIsSilent) {
  const auto sound = game_sound("sound_off", {"-S"});
  ASSERT_GE(sound.size(), static_cast<size_t>(8 * kAudioRate - 1));
  for (size_t i = 0; i < sound.size(); ++i) ASSERT_EQ(sound[i], 0) << "at sample " << i;
}

}  // namespace
}  // namespace host
