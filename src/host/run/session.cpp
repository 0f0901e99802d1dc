#include "host/run/session.hpp"

#include <cstdio>
#include <optional>
#include <vector>

#include "host/audio/synth.hpp"
#include "host/audio/wav.hpp"
#include "host/common/atomic_file.hpp"
#include "host/common/duration.hpp"
#include "host/common/say.hpp"
#include "host/run/status.hpp"

namespace host {

namespace {

// Samples go to the file in batches of about a second and a half.
constexpr size_t kSoundBatch = 1 << 16;

// The machine's host with the beeper's changes heard for --wav too, over
// machine time, whatever the host does with them; the samples go to the
// file as the machine makes them.
class WavTap final : public pc98::Host {
 public:
  WavTap(pc98::Host& host, WavFile& file, double clock_hz)
      : host_(host), file_(file), clock_hz_(clock_hz) {}

  uint64_t next_event() override { return host_.next_event(); }
  uint64_t advance(pc98::Panel& panel, uint64_t target) override {
    // Every change before the machine's time has been heard by now.
    synth_.render_until(panel.now(), samples_);
    if (samples_.size() >= kSoundBatch) flush();
    return host_.advance(panel, target);
  }
  void frame(pc98::Panel& panel) override { host_.frame(panel); }
  void beeper(uint64_t time, bool on, uint16_t count) override {
    synth_.change(time, on, count, clock_hz_);
    host_.beeper(time, on, count);
  }

  // The samples up to machine time `end`, and the file put in place; false
  // (said) on failure.
  bool finish(uint64_t end, RunHost& host) {
    synth_.render_until(end, samples_);
    flush();
    const Result<> written = file_.finish();
    if (written) return true;
    host.say("--wav: " + written.error().message);
    return false;
  }

 private:
  void flush() {
    file_.append(samples_);
    samples_.clear();
  }

  pc98::Host& host_;
  WavFile& file_;
  double clock_hz_;
  BeeperSynth synth_;
  std::vector<int16_t> samples_;  // made, not yet in the file
};

// Whether --wav can be written for this run: found out before the run
// rather than after a long one.
Result<> wav_writable(const Options& options) {
  // A run that may last longer than a WAV file holds is refused before it
  // starts.
  const uint64_t most = WavFile::max_samples() / static_cast<uint64_t>(kAudioRate);
  if (options.max_time / pc98::kNanosPerSecond >= most) {
    return Error{"a run of up to --max-time " + format_duration(options.max_time) +
                 " is longer than a WAV file can hold (" +
                 format_duration(most * pc98::kNanosPerSecond) + " at " +
                 std::to_string(kAudioRate) + " samples a second): give a shorter --max-time"};
  }
  return check_writable(options.wav_file);
}

}  // namespace

void RunHost::say(const std::string& line) { host::say(line); }

void RunHost::ended(const Outcome& outcome) {
  std::fwrite(outcome.screen.data(), 1, outcome.screen.size(), stdout);
  std::fflush(stdout);
}

Result<> check_run(const Options& given, RunScript script) {
  Options options = given;
  RunFiles files;
  std::string said;
  files.say = [&said](const std::string& line) { said = line; };
  if (!open_run_files(options, std::move(script), files)) return Error{said};
  if (!options.wav_file.empty()) {
    if (auto writable = wav_writable(options); !writable) {
      return Error{"--wav: " + writable.error().message};
    }
  }
  return {};
}

int run_session(const Options& given, RunScript script, RunHost& host, pc98::ProgramEntry entry) {
  Options options = given;
  RunFiles files;
  files.say = [&host](const std::string& line) { host.say(line); };
  auto refuse = [&host] {
    Outcome refused;
    refused.how = Outcome::How::Refused;
    refused.status = kStatusUsage;
    host.ended(refused);
    return kStatusUsage;
  };
  if (!open_run_files(options, std::move(script), files)) return refuse();
  if (!options.wav_file.empty()) {
    if (auto writable = wav_writable(options); !writable) {
      host.say("--wav: " + writable.error().message);
      return refuse();
    }
  }

  if (!host.prepare(options, files) || !start_run_files(options, files)) return refuse();
  WavFile wav_file;
  if (!options.wav_file.empty()) {
    if (auto opened = wav_file.open(options.wav_file, kAudioRate); !opened) {
      host.say("--wav: " + opened.error().message);
      return refuse();
    }
  }
  pc98::Computer computer(options.settings);
  pc98::Panel& panel = computer.panel();
  if (!options.trace_file.empty()) computer.set_trace(&files.trace);
  if (!host.open(options, files, panel.timer_clock_hz())) return refuse();
  std::optional<WavTap> wav;
  if (!options.wav_file.empty()) wav.emplace(host.machine_host(), wav_file, panel.timer_clock_hz());
  pc98::Host& machine_host = wav ? static_cast<pc98::Host&>(*wav) : host.machine_host();
  const pc98::RunResult result = computer.run(machine_host, entry, options.command_line());
  host.close(result, panel);
  files.recorder.finish(result, panel.now());

  ScenarioPlayer* player = files.player ? &*files.player : nullptr;
  Outcome outcome = end_of_run(
      result, panel, RunEnd{player, host.switched_off(), host.timed_out(), options.max_time});
  for (const std::string& message : outcome.messages) host.say(message);
  if (wav && result.end != pc98::RunResult::End::Fault && !wav->finish(panel.now(), host) &&
      outcome.status == 0) {
    outcome.status = kStatusUsage;
  }
  outcome.status = close_run_files(options, files, outcome.status);
  host.ended(outcome);
  return outcome.status;
}

}  // namespace host
