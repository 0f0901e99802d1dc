// The real-time hosts' clock: machine time against a wall clock the test
// moves, at several speeds, and the one catch-up rule.
#include "host/run/pacer.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace host {
namespace {

constexpr uint64_t kMs = pc98::kNanosPerMilli;
constexpr uint64_t kStart = 5000 * kMs;  // the wall clock when the machine starts

struct FakeClock {
  uint64_t wall = kStart;
  Pacer pacer(double speed) {
    return Pacer(speed, [this] { return wall; });
  }
};

TEST(Pacer, MachineTimeRunsAtTheSpeedBothWays) {
  struct Case {
    double speed;
    uint64_t wall_elapsed;
    uint64_t machine_elapsed;
  };
  const Case cases[] = {
      {1.0, 10 * kMs, 10 * kMs},
      {2.0, 10 * kMs, 20 * kMs},
      {0.5, 10 * kMs, 5 * kMs},
      {4.0, 50 * kMs, 200 * kMs},
  };
  for (const Case& c : cases) {
    FakeClock clock;
    Pacer pacer = clock.pacer(c.speed);
    pacer.start(1000 * kMs);
    EXPECT_EQ(pacer.machine_at(kStart + c.wall_elapsed), 1000 * kMs + c.machine_elapsed) << c.speed;
    EXPECT_EQ(pacer.deadline_for(1000 * kMs + c.machine_elapsed), kStart + c.wall_elapsed)
        << c.speed;
    // Before the anchor, time stands at the anchor.
    EXPECT_EQ(pacer.machine_at(kStart - kMs), 1000 * kMs);
    EXPECT_EQ(pacer.deadline_for(999 * kMs), kStart);
  }
}

// However the speed rounds, a machine time is due at its deadline, which is
// the wall ns nearest to it.
TEST(Pacer, AMachineTimeIsDueAtItsDeadline) {
  for (double speed : {1.0, 3.0, 0.3, 1.7}) {
    FakeClock clock;
    Pacer pacer = clock.pacer(speed);
    pacer.start(0);
    for (uint64_t machine = 1; machine < 100 * kMs; machine = machine * 3 + 7) {
      const uint64_t deadline = pacer.deadline_for(machine);
      EXPECT_TRUE(pacer.due(machine, deadline)) << speed << " " << machine;
      const double back = static_cast<double>(pacer.machine_at(deadline));
      EXPECT_LE(std::abs(back - static_cast<double>(machine)), speed) << speed << " " << machine;
      if (speed == 1.0) {
        EXPECT_EQ(pacer.machine_at(deadline), machine);
      }
    }
  }
}

TEST(Pacer, StartsOnceAndAnchorsAnew) {
  FakeClock clock;
  Pacer pacer = clock.pacer(1.0);
  pacer.start(10 * kMs);
  clock.wall += 30 * kMs;
  pacer.start(99 * kMs);  // already started: no effect
  EXPECT_EQ(pacer.machine_at(clock.wall), 40 * kMs);
  // After a pause the machine stood still: its time goes on from there.
  pacer.anchor(15 * kMs, clock.wall);
  EXPECT_EQ(pacer.machine_at(clock.wall + 5 * kMs), 20 * kMs);
}

TEST(Pacer, WaitsUntilATargetIsDue) {
  FakeClock clock;
  Pacer pacer = clock.pacer(1.0);
  pacer.start(0);
  EXPECT_FALSE(pacer.due(10 * kMs, clock.wall));
  EXPECT_EQ(pacer.left_until(10 * kMs, clock.wall), 10 * kMs);
  clock.wall += 4 * kMs;
  EXPECT_EQ(pacer.left_until(10 * kMs, clock.wall), 6 * kMs);
  clock.wall += 6 * kMs;
  EXPECT_TRUE(pacer.due(10 * kMs, clock.wall));
  EXPECT_EQ(pacer.left_until(10 * kMs, clock.wall), 0u);
}

// Behind by up to the limit the machine runs without waiting until it is
// on time; further behind it goes on from the target at a normal pace.
TEST(Pacer, CatchesUpASmallLagAndDropsALargeOne) {
  struct Case {
    uint64_t late;  // how far the wall clock is past the target, in machine time
    bool dropped;
  };
  const Case cases[] = {
      {50 * kMs, false},
      {Pacer::kMaxLag, false},
      {Pacer::kMaxLag + 1, true},
      {500 * kMs, true},
  };
  for (double speed : {1.0, 2.0}) {
    for (const Case& c : cases) {
      FakeClock clock;
      Pacer pacer = clock.pacer(speed);
      pacer.start(0);
      const uint64_t target = 20 * kMs;
      clock.wall = pacer.deadline_for(target + c.late);
      EXPECT_TRUE(pacer.due(target, clock.wall));
      const uint64_t next = target + 10 * kMs;
      if (c.dropped) {
        EXPECT_EQ(pacer.machine_at(clock.wall), target) << c.late;
        // The next 10 ms of machine time take their time on the wall clock.
        EXPECT_EQ(pacer.left_until(next, clock.wall),
                  static_cast<uint64_t>(static_cast<double>(10 * kMs) / speed))
            << c.late;
      } else {
        EXPECT_EQ(pacer.machine_at(clock.wall), target + c.late) << c.late;
        EXPECT_EQ(pacer.left_until(next, clock.wall), 0u) << c.late;
      }
    }
  }
}

// A host that chose to sleep past its events is behind by what it planned,
// which is no stall; beyond the plan the limit holds as before.
TEST(Pacer, APlannedSleepIsNoStall) {
  struct Case {
    uint64_t planned;  // past the target
    uint64_t late;     // how far the wall clock is past the target
    bool dropped;
  };
  const Case cases[] = {
      {250 * kMs, 250 * kMs, false},
      {250 * kMs, 250 * kMs + Pacer::kMaxLag, false},
      {250 * kMs, 250 * kMs + Pacer::kMaxLag + 1, true},
      {0, Pacer::kMaxLag + 1, true},
  };
  for (const Case& c : cases) {
    FakeClock clock;
    Pacer pacer = clock.pacer(1.0);
    pacer.start(0);
    const uint64_t target = 20 * kMs;
    pacer.plan(target + c.planned);
    clock.wall = pacer.deadline_for(target + c.late);
    EXPECT_TRUE(pacer.due(target, clock.wall));
    EXPECT_EQ(pacer.machine_at(clock.wall), c.dropped ? target : target + c.late)
        << c.planned << " " << c.late;
    // Once the machine is past the plan, its events are held to the limit.
    const uint64_t later = target + c.planned + 10 * kMs;
    FakeClock again;
    Pacer fresh = again.pacer(1.0);
    fresh.start(0);
    fresh.plan(target + c.planned);
    again.wall = fresh.deadline_for(later + Pacer::kMaxLag + 1);
    EXPECT_TRUE(fresh.due(later, again.wall));
    EXPECT_EQ(fresh.machine_at(again.wall), later) << c.planned;
  }
}

TEST(Pacer, InputActsWhereTheWallClockStandsWithinTheStep) {
  FakeClock clock;
  Pacer pacer = clock.pacer(1.0);
  pacer.start(10 * kMs);
  struct Case {
    uint64_t wall_elapsed;
    uint64_t acts_at;
  };
  const Case cases[] = {
      {0, 10 * kMs + 1},     // at once: still after the machine's now
      {4 * kMs, 14 * kMs},   // where the clock stands
      {30 * kMs, 20 * kMs},  // late: at the target
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pacer.input_time(10 * kMs, 20 * kMs, kStart + c.wall_elapsed), c.acts_at)
        << c.wall_elapsed;
  }
}

TEST(Pacer, OnlyTheRealPaceIsReal) {
  FakeClock clock;
  EXPECT_TRUE(clock.pacer(Pacer::kRealSpeed).real_pace());
  EXPECT_FALSE(clock.pacer(2.0).real_pace());
  EXPECT_FALSE(clock.pacer(0.5).real_pace());
}

}  // namespace
}  // namespace host
