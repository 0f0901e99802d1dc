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

void HeadlessHost::record_beeper(BeeperSynth* synth, double clock_hz) {
  synth_ = synth;
  clock_hz_ = clock_hz;
}

void HeadlessHost::beeper(uint64_t time, bool on, uint16_t count) {
  if (synth_ != nullptr) synth_->change(time, on, count, clock_hz_);
}

uint64_t HeadlessHost::next_event() { return std::min(player_.next_time(), max_time_); }

uint64_t HeadlessHost::advance(pc98::Panel& panel, uint64_t target) {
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

  if (!options.wav_file.empty()) {
    // Found out now rather than after a long run.
    std::string error = check_writable(options.wav_file);
    if (!error.empty()) {
      say("--wav: " + error);
      return kStatusUsage;
    }
  }

  if (!start_run_files(options, files)) return kStatusUsage;
  pc98::Computer computer(options.settings);
  if (!options.trace_file.empty()) computer.set_trace(&trace);
  HeadlessHost headless(player, options.max_time);
  BeeperSynth synth;
  if (!options.wav_file.empty()) headless.record_beeper(&synth, computer.panel().timer_clock_hz());
  pc98::RunResult result = computer.run(headless, entry, options.command_line());
  pc98::Panel& panel = computer.panel();
  files.recorder.finish(result, panel.now());

  Outcome outcome =
      end_of_run(result, panel, RunEnd{&player, false, headless.timed_out(), options.max_time});
  for (const std::string& message : outcome.messages) say(message);
  int status = outcome.status;

  if (!options.wav_file.empty() && result.end != pc98::RunResult::End::Fault) {
    std::vector<int16_t> samples;
    synth.render_until(panel.now(), samples);
    if (auto written = write_wav(options.wav_file, samples, synth.rate()); !written) {
      say("--wav: " + written.error().message);
      if (status == 0) status = kStatusUsage;
    }
  }
  return close_run_files(options, files, status, outcome.screen);
}

}  // namespace host
