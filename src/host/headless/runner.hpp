// The headless runner: one machine on the virtual clock, driven by a
// scenario script, with no window, terminal or sound device.
#pragma once

#include <cstdint>
#include <vector>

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

  uint64_t next_event() override;
  uint64_t advance(pc98::Panel& panel, uint64_t target) override;

  bool timed_out() const { return timed_out_; }
  // A dump could not be written; the player's error says which.
  bool failed() const { return player_.failed(); }

 private:
  ScenarioPlayer& player_;
  uint64_t max_time_;
  bool timed_out_ = false;
};

// Runs the program that starts at `entry` under options.headless_script;
// returns the executable's exit status. Messages go to stderr, the final
// text screen to stdout.
int run_headless(const Options& options, pc98::ProgramEntry entry);

}  // namespace host
