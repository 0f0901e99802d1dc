// The headless runner: one machine on the virtual clock, driven by a
// scenario script, with no window, terminal or sound device.
#pragma once

#include <cstdint>
#include <vector>

#include "host/audio/synth.hpp"
#include "host/audio/wav.hpp"
#include "host/cli/options.hpp"
#include "host/run/player.hpp"
#include "host/run/status.hpp"
#include "machine/host.hpp"

namespace host {

// The machine's host for a scenario on the virtual clock: machine time
// runs from one script event to the next as fast as the machine can go.
class HeadlessHost final : public pc98::Host {
 public:
  HeadlessHost(ScenarioPlayer& player, uint64_t max_time);

  // Hands every beeper change to `synth` (for --wav), the tone's clock being
  // `clock_hz`; with `wav`, the samples go there as the machine makes them.
  void record_beeper(BeeperSynth* synth, double clock_hz, WavFile* wav = nullptr);
  // The samples up to machine time `time` not yet in `wav`, into it.
  void flush_sound(uint64_t time);

  uint64_t next_event() override;
  uint64_t advance(pc98::Panel& panel, uint64_t target) override;
  void beeper(uint64_t time, bool on, uint16_t count) override;

  bool timed_out() const { return timed_out_; }
  // A dump could not be written; the player's error says which.
  bool failed() const { return player_.failed(); }

 private:
  ScenarioPlayer& player_;
  uint64_t max_time_;
  bool timed_out_ = false;
  BeeperSynth* synth_ = nullptr;
  double clock_hz_ = 0;
  WavFile* wav_ = nullptr;
  std::vector<int16_t> samples_;  // made, not yet in wav_
};

// Runs the program that starts at `entry` under options.headless_script;
// returns the executable's exit status. Messages go to stderr, the final
// text screen to stdout.
int run_headless(const Options& options, pc98::ProgramEntry entry);

}  // namespace host
