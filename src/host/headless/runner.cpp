/*
 * Drives the machine by a script without waiting for real time: the player names its next event,
 * the host caps it at the time limit, and the machine goes straight there. HeadlessRun builds that
 * host once the session has a player to give it.
 */
#include "host/headless/runner.hpp"

#include <algorithm>
#include <optional>

#include "host/run/session.hpp"

namespace host {

HeadlessHost::HeadlessHost(ScenarioPlayer& player, uint64_t max_time)
    : player_(player), max_time_(max_time) {}

uint64_t HeadlessHost::next_event() { return std::min(player_.next_time(), max_time_); }

uint64_t HeadlessHost::advance(pc98::Panel& panel, uint64_t target) {
  // Once stopped, the player is not advanced again; further calls repeat the power-off.
  if (player_.failed() || timed_out_) {
    panel.controls().power_off();
    return target;
  }
  const uint64_t reached = player_.advance(panel, target, max_time_);
  if (player_.failed()) return reached;
  // Reaching the limit counts as a timeout only while the script still has something to do.
  if (reached >= max_time_ && !player_.ended()) {
    timed_out_ = true;
    panel.controls().power_off();
  }
  return reached;
}

namespace {

// The headless runner as a run's host: the script on the virtual clock.
class HeadlessRun final : public RunHost {
 public:
  bool open(const Options& options, RunFiles& files, double timer_clock_hz) override {
    (void)timer_clock_hz;
    host_.emplace(*files.player, options.max_time);
    return true;
  }
  pc98::Host& machine_host() override { return *host_; }
  bool timed_out() const override { return host_->timed_out(); }

 private:
  // Empty until open(), which must come before machine_host() and timed_out().
  std::optional<HeadlessHost> host_;
};

}  // namespace

int run_headless(const Options& options, pc98::ProgramEntry entry) {
  HeadlessRun run;
  return run_session(options, options.headless_script, run, entry);
}

}  // namespace host
