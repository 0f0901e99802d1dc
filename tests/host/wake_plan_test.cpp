// When a real-time host sleeps: through the ticks to the next retrace, long
// on a quiet screen, never past a sound or a script's command.
#include "host/run/wake_plan.hpp"

#include <gtest/gtest.h>

namespace host {
namespace {

constexpr uint64_t kMs = pc98::kNanosPerMilli;
constexpr uint64_t kFrame = 17 * kMs;  // any period: the plan measures it

struct Case {
  const char* what;
  uint64_t changed_at;  // the last frame that changed the picture
  uint64_t input_at;    // the last key, 0: none
  uint64_t now, target;
  bool sounding;
  uint64_t next_command;
  uint64_t expected;
};

TEST(WakePlan, SleepsOnlyAsLongAsNothingSeenOrHeardIsMissed) {
  // Frames every kFrame up to 10 of them; the last at 10 x kFrame.
  constexpr uint64_t kLast = 10 * kFrame;
  constexpr uint64_t kNext = kLast + kFrame;
  constexpr uint64_t kTick = kLast + 2 * kMs;
  constexpr uint64_t kNever = pc98::kNever;
  constexpr uint64_t kQuietNow = kLast + WakePlan::kQuietAfter;
  const Case cases[] = {
      {"a tick waits for the next retrace", kLast, 0, kLast + kMs, kTick, false, kNever, kNext},
      {"the retrace itself is waited for", kLast, 0, kLast + kMs, kNext, false, kNever, kNext},
      {"a sounding beeper runs an event only so late", kLast, 0, kLast + kMs, kTick, true, kNever,
       kTick + WakePlan::kSoundingLate},
      {"a sounding beeper waits for a retrace soon enough", kLast, 0, kLast + kMs,
       kNext - WakePlan::kSoundingLate / 2, true, kNever, kNext},
      {"a sounding beeper keeps a command", kLast, 0, kLast + kMs, kTick, true, kTick + kMs,
       kTick + kMs},
      {"a sounding beeper never sleeps long on a quiet screen", kLast - WakePlan::kQuietAfter, 0,
       kLast + kMs, kNext + kMs, true, kNever, kNext + kMs},
      {"a command before the retrace is kept", kLast, 0, kLast + kMs, kTick, false, kTick + kMs,
       kTick + kMs},
      {"a command at the event itself", kLast, 0, kLast + kMs, kTick, false, kTick, kTick},
      {"a quiet screen sleeps past the event", kLast - WakePlan::kQuietAfter, 0, kLast + kMs, kTick,
       false, kNever, kTick + WakePlan::kQuietSleep},
      {"a key keeps it awake", kFrame, kLast, kLast + kMs, kTick, false, kNever, kNext},
      {"quiet from a time on", kLast, 0, kQuietNow, kQuietNow + kMs, false, kNever,
       kQuietNow + kMs + WakePlan::kQuietSleep},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WakePlan plan;
    for (uint64_t t = kFrame; t <= kLast; t += kFrame) plan.frame(t, t == c.changed_at);
    if (c.input_at != 0) plan.input(c.input_at);
    EXPECT_EQ(plan.until(c.now, c.target, c.sounding, c.next_command), c.expected);
  }
}

TEST(WakePlan, BeforeTwoFramesEveryEventIsWaitedFor) {
  WakePlan plan;
  EXPECT_EQ(plan.until(kMs, 10 * kMs, false, pc98::kNever), 10 * kMs);
  plan.frame(kFrame, true);
  EXPECT_EQ(plan.until(kFrame + kMs, kFrame + 10 * kMs, false, pc98::kNever), kFrame + 10 * kMs);
}

}  // namespace
}  // namespace host
