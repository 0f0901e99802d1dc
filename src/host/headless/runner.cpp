#include "host/headless/runner.hpp"

#include <algorithm>
#include <cstdio>
#include <variant>
#include <vector>

#include "host/common/atomic_file.hpp"
#include "host/common/duration.hpp"
#include "host/common/say.hpp"
#include "host/common/text_decode.hpp"
#include "host/common/trace_file.hpp"
#include "host/run/outcome.hpp"
#include "host/run/recording.hpp"
#include "host/run/run_files.hpp"

namespace host {

HeadlessHost::HeadlessHost(ScenarioPlayer& player, uint64_t max_time)
    : player_(player), max_time_(max_time) {}

// Samples go to the file in batches of about a second and a half.
constexpr size_t kSoundBatch = 1 << 16;

void HeadlessHost::record_beeper(BeeperSynth* synth, double clock_hz, WavFile* wav) {
  synth_ = synth;
  clock_hz_ = clock_hz;
  wav_ = wav;
}

void HeadlessHost::flush_sound(uint64_t time) {
  if (synth_ == nullptr || wav_ == nullptr) return;
  synth_->render_until(time, samples_);
  wav_->append(samples_);
  samples_.clear();
}

void HeadlessHost::beeper(uint64_t time, bool on, uint16_t count) {
  if (synth_ != nullptr) synth_->change(time, on, count, clock_hz_);
}

uint64_t HeadlessHost::next_event() { return std::min(player_.next_time(), max_time_); }

uint64_t HeadlessHost::advance(pc98::Panel& panel, uint64_t target) {
  // Every change before the machine's time has been heard by now.
  if (wav_ != nullptr) {
    synth_->render_until(panel.now(), samples_);
    if (samples_.size() >= kSoundBatch) flush_sound(panel.now());
  }
  if (player_.failed() || timed_out_) {
    panel.power_off();
    return target;
  }
  const uint64_t reached = player_.advance(panel, target, max_time_);
  if (player_.failed()) return reached;
  if (reached >= max_time_ && !player_.ended()) {
    timed_out_ = true;
    panel.power_off();
  }
  return reached;
}

int run_headless(const Options& given, pc98::ProgramEntry entry) {
  Options options = given;
  RunFiles files;
  if (!open_run_files(options, options.headless_script, files)) return kStatusUsage;
  ScenarioPlayer& player = *files.player;
  TraceFile& trace = files.trace;

  BeeperSynth synth;
  WavFile wav;
  if (!options.wav_file.empty()) {
    // Found out now rather than after a long run: a run that may last
    // longer than a WAV file holds is refused before it starts.
    const uint64_t most = WavFile::max_samples() / static_cast<uint64_t>(synth.rate());
    if (options.max_time / pc98::kNanosPerSecond >= most) {
      say("--wav: a run of up to --max-time " + format_duration(options.max_time) +
          " is longer than a WAV file can hold (" + format_duration(most * pc98::kNanosPerSecond) +
          " at " + std::to_string(synth.rate()) + " samples a second): give a shorter --max-time");
      return kStatusUsage;
    }
    if (auto writable = check_writable(options.wav_file); !writable) {
      say("--wav: " + writable.error().message);
      return kStatusUsage;
    }
  }

  if (!start_run_files(options, files)) return kStatusUsage;
  if (!options.wav_file.empty()) {
    if (auto opened = wav.open(options.wav_file, synth.rate()); !opened) {
      say("--wav: " + opened.error().message);
      return kStatusUsage;
    }
  }
  pc98::Computer computer(options.settings);
  if (!options.trace_file.empty()) computer.set_trace(&trace);
  HeadlessHost headless(player, options.max_time);
  if (!options.wav_file.empty()) {
    headless.record_beeper(&synth, computer.panel().timer_clock_hz(), &wav);
  }
  pc98::RunResult result = computer.run(headless, entry, options.command_line());
  pc98::Panel& panel = computer.panel();
  files.recorder.finish(result, panel.now());

  Outcome outcome =
      end_of_run(result, panel, RunEnd{&player, false, headless.timed_out(), options.max_time});
  for (const std::string& message : outcome.messages) say(message);
  int status = outcome.status;

  if (!options.wav_file.empty() && result.end != pc98::RunResult::End::Fault) {
    headless.flush_sound(panel.now());
    if (auto written = wav.finish(); !written) {
      say("--wav: " + written.error().message);
      if (status == 0) status = kStatusUsage;
    }
  }
  return close_run_files(options, files, status, outcome.screen);
}

}  // namespace host
