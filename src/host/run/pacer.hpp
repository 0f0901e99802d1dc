// Machine time against the host's monotonic clock, for the hosts that play
// in real time: the window, the terminal and the browser page.
//
// From an anchor (a machine time and the wall time it stood for) machine
// time runs at `speed` machine seconds a wall-clock second. A host that
// falls behind catches up by running without waiting, but only by up to
// kMaxLag of machine time: further behind (it was stalled, suspended, its
// tab was in the background) the anchor moves to where the machine stands,
// so machine time slows down for that stretch instead of racing through
// it, and no tick is lost. A host that chose to sleep past its events
// (host/run/wake_plan.hpp) says so, and the lag it planned is no stall. docs/ARCHITECTURE.md tells
// the rule once more.
#pragma once

#include <cstdint>
#include <functional>

#include "host/common/player_settings.hpp"
#include "machine/host.hpp"

namespace host {

class Pacer {
 public:
  static constexpr uint64_t kMaxLag = 100 * pc98::kNanosPerMilli;
  // Only at this pace does the beeper sound as the machine plays it.
  static constexpr double kRealSpeed = host::kRealSpeed;

  // Reads a monotonic wall clock, in ns.
  using Clock = std::function<uint64_t()>;
  static uint64_t monotonic_ns();

  // `speed`: --speed, machine seconds a wall-clock second; the times below
  // need it above 0.
  explicit Pacer(double speed, Clock clock = monotonic_ns);

  uint64_t now() const { return clock_(); }
  bool real_pace() const { return speed_ == kRealSpeed; }

  // Machine time `machine` stands for wall time `wall` from here on: at the
  // start, and after the host held the machine still.
  void anchor(uint64_t machine, uint64_t wall);
  // Anchors `machine` to now, the first time only.
  void start(uint64_t machine);

  // The machine time the wall clock stands for at `wall`.
  uint64_t machine_at(uint64_t wall) const;
  // The wall time at which machine time `machine` is due.
  uint64_t deadline_for(uint64_t machine) const;
  // Wall ns from `wall` until machine time `machine` is due; 0 when it is.
  uint64_t left_until(uint64_t machine, uint64_t wall) const;
  // The machine time that input read at `wall` acts at: where the wall
  // clock stands, but after `now`, the machine's time, and by `target`.
  uint64_t input_time(uint64_t now, uint64_t target, uint64_t wall) const;

  // The host means to sleep until machine time `until` is due before it
  // runs the events up to it.
  void plan(uint64_t until) { planned_ = until; }
  // The catch-up rule: behind `target`, or the planned wake if that is
  // later, by more than kMaxLag at `wall`, the anchor moves to `target` at
  // `wall`.
  void catch_up(uint64_t target, uint64_t wall);
  // Whether machine time may go on to `target` at `wall`; catches up first.
  bool due(uint64_t target, uint64_t wall);

 private:
  double speed_;
  Clock clock_;
  bool started_ = false;
  uint64_t anchor_machine_ = 0;
  uint64_t anchor_wall_ = 0;
  uint64_t planned_ = 0;
};

}  // namespace host
