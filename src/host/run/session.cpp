#include "host/run/session.hpp"

#include <cstdio>
#include <optional>
#include <vector>

#include "host/audio/synth.hpp"
#include "host/common/atomic_file.hpp"
#include "host/common/say.hpp"
#include "host/run/status.hpp"

namespace host {

namespace {

// The machine's host with the beeper's changes heard for --wav too, over
// machine time, whatever the host does with them.
class WavTap final : public pc98::Host {
 public:
  WavTap(pc98::Host& host, double clock_hz) : host_(host), clock_hz_(clock_hz) {}

  uint64_t next_event() override { return host_.next_event(); }
  uint64_t advance(pc98::Panel& panel, uint64_t target) override {
    return host_.advance(panel, target);
  }
  void frame(pc98::Panel& panel) override { host_.frame(panel); }
  void beeper(uint64_t time, bool on, uint16_t count) override {
    synth_.change(time, on, count, clock_hz_);
    host_.beeper(time, on, count);
  }

  // Writes the samples up to machine time `end`; false (said) on failure.
  bool write(const std::string& path, uint64_t end, RunHost& host) {
    std::vector<int16_t> samples;
    synth_.render_until(end, samples);
    std::string error;
    if (write_wav(path, samples, synth_.rate(), &error)) return true;
    host.say("--wav: " + error);
    return false;
  }

 private:
  pc98::Host& host_;
  double clock_hz_;
  BeeperSynth synth_;
};

}  // namespace

void RunHost::say(const std::string& line) { host::say(line); }

void RunHost::ended(const Outcome& outcome) {
  std::fwrite(outcome.screen.data(), 1, outcome.screen.size(), stdout);
  std::fflush(stdout);
}

int run_session(const Options& given, const std::string& script, RunHost& host,
                pc98::ProgramEntry entry, const std::string& script_name) {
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
  if (!open_run_files(options, script, script_name, files)) return refuse();
  if (!options.wav_file.empty()) {
    // Found out now rather than after a long run.
    std::string error = check_writable(options.wav_file);
    if (!error.empty()) {
      host.say("--wav: " + error);
      return refuse();
    }
  }

  if (!host.prepare(options, files) || !start_run_files(options, files)) return refuse();
  pc98::Computer computer(options.settings);
  pc98::Panel& panel = computer.panel();
  if (!options.trace_file.empty()) computer.set_trace(&files.trace);
  if (!host.open(options, files, panel.timer_clock_hz())) return refuse();
  std::optional<WavTap> wav;
  if (!options.wav_file.empty()) wav.emplace(host.machine_host(), panel.timer_clock_hz());
  pc98::Host& machine_host = wav ? static_cast<pc98::Host&>(*wav) : host.machine_host();
  const pc98::RunResult result = computer.run(machine_host, entry, options.command_line());
  host.close(result, panel);
  files.recorder.finish(result, panel.now());

  ScenarioPlayer* player = files.player ? &*files.player : nullptr;
  Outcome outcome = end_of_run(
      result, panel, RunEnd{player, host.switched_off(), host.timed_out(), options.max_time});
  for (const std::string& message : outcome.messages) host.say(message);
  if (wav && result.end != pc98::RunResult::End::Fault &&
      !wav->write(options.wav_file, panel.now(), host) && outcome.status == 0) {
    outcome.status = kStatusUsage;
  }
  outcome.status = close_run_files(options, files, outcome.status);
  host.ended(outcome);
  return outcome.status;
}

}  // namespace host
