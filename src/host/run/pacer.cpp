/*
 * Converts between machine and wall time along a straight line through the anchor, which due lets
 * catch_up move before it reads the line.
 */
#include "host/run/pacer.hpp"

#include <algorithm>
#include <chrono>
#include <utility>

#include "host/common/rounding.hpp"

namespace host {

uint64_t Pacer::monotonic_ns() {
  using namespace std::chrono;
  return static_cast<uint64_t>(
      duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count());
}

Pacer::Pacer(double speed, Clock clock) : speed_(speed), clock_(std::move(clock)) {}

void Pacer::anchor(uint64_t machine, uint64_t wall) {
  anchor_machine_ = machine;
  anchor_wall_ = wall;
  started_ = true;
}

void Pacer::start(uint64_t machine) {
  if (!started_) anchor(machine, now());
}

// Both ways to the nearest ns, so that the wall time of a machine time maps
// back to that machine time and not to the ns before it.
uint64_t Pacer::machine_at(uint64_t wall) const {
  // Times before the anchor stop at it, since the unsigned subtraction below would wrap.
  if (wall <= anchor_wall_) return anchor_machine_;
  return anchor_machine_ +
         static_cast<uint64_t>(round_half_away(static_cast<double>(wall - anchor_wall_) * speed_));
}

uint64_t Pacer::deadline_for(uint64_t machine) const {
  if (machine <= anchor_machine_) return anchor_wall_;
  return anchor_wall_ + static_cast<uint64_t>(round_half_away(
                            static_cast<double>(machine - anchor_machine_) / speed_));
}

uint64_t Pacer::left_until(uint64_t machine, uint64_t wall) const {
  const uint64_t deadline = deadline_for(machine);
  return deadline > wall ? deadline - wall : 0;
}

uint64_t Pacer::input_time(uint64_t now, uint64_t target, uint64_t wall) const {
  // The lower bound is capped at target because std::clamp needs low <= high, which now + 1 would
  // break once now reaches target.
  return std::clamp(machine_at(wall), std::min(now + 1, target), target);
}

void Pacer::catch_up(uint64_t target, uint64_t wall) {
  const uint64_t clock = machine_at(wall);
  const uint64_t expected = std::max(target, planned_);
  if (clock > expected && clock - expected > kMaxLag) anchor(target, wall);
}

bool Pacer::due(uint64_t target, uint64_t wall) {
  catch_up(target, wall);
  // Rounding can split the two tests: at speed 3 a target 1 ns past the anchor has its deadline at
  // the anchor itself, where machine_at is still 1 ns short.
  return machine_at(wall) >= target || wall >= deadline_for(target);
}

}  // namespace host
