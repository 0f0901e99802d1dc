// When a real-time host sleeps: through the ticks to the next retrace, on a
// quiet screen until the next blink turn and at most so long, never past a
// script's command's retrace, and while the beeper sounds at most to the retrace; on
// a steady cadence of changes past the retraces it foretells to change nothing.
#include "host/run/wake_plan.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace host {
namespace {

constexpr uint64_t kMs = pc98::kNanosPerMilli;
constexpr uint64_t kNever = pc98::kNever;
constexpr uint64_t kFrame = 17 * kMs;  // any period: the plan measures it
constexpr uint64_t kFrames = 80;       // retraces 1 to 80, one every kFrame
constexpr uint64_t kLast = kFrames * kFrame;
constexpr uint64_t kNext = kLast + kFrame;
constexpr uint64_t kTick = kLast + 2 * kMs;
constexpr uint64_t kAwake = kLast + kMs;  // the machine's time and the clock's

// What a host whose sound device does not say when it asks next gives the
// plan while the beeper sounds (LiveHost).
uint64_t sound_by(bool sounding, uint64_t target) {
  return sounding ? target + WakePlan::kSoundingLate : kNever;
}

struct Case {
  const char* what;
  uint64_t changed;   // the last retrace (1 to kFrames) that changed the picture
  uint64_t input_at;  // the last key, 0: none
  uint64_t flip;      // the blink turn foretold at the last retrace
  uint64_t now, clock, target;
  bool sounding;
  uint64_t next_command;
  uint64_t expected;
};

TEST(WakePlan, SleepsOnlyAsLongAsNothingSeenOrHeardIsMissed) {
  // Quiet for kQuietAfter, not yet kStillAfter; still.
  constexpr uint64_t kQuiet = kFrames - 10;
  static_assert(10 * kFrame >= WakePlan::kQuietAfter && 10 * kFrame < WakePlan::kStillAfter);
  static_assert((kFrames - 1) * kFrame >= WakePlan::kStillAfter);
  const Case cases[] = {
      {"a tick waits for the next retrace", kFrames, 0, kNever, kAwake, kAwake, kTick, false,
       kNever, kNext},
      {"the retrace itself is waited for", kFrames, 0, kNever, kAwake, kAwake, kNext, false, kNever,
       kNext},
      {"a sounding beeper waits for the retrace too", kFrames, 0, kNever, kAwake, kAwake, kTick,
       true, kNever, kNext},
      {"a sounding beeper wakes for a command at the retrace after it", kFrames, 0, kNever, kAwake,
       kAwake, kTick, true, kTick + kMs, kNext},
      {"a sounding beeper never sleeps long on a still screen", 1, 0, kNever, kAwake, kAwake,
       kNext + kMs, true, kNever, kNext + kMs},
      {"a command before the retrace waits for the retrace", kFrames, 0, kNever, kAwake, kAwake,
       kTick, false, kTick + kMs, kNext},
      {"a command at the event itself waits for the retrace", kFrames, 0, kNever, kAwake, kAwake,
       kTick, false, kTick, kNext},
      {"a command at the retrace itself", kFrames, 0, kNever, kAwake, kAwake, kTick, false, kNext,
       kNext},
      {"a quiet screen sleeps a while", kQuiet, 0, kNever, kAwake, kAwake, kTick, false, kNever,
       kAwake + WakePlan::kQuietSleep},
      {"a still screen sleeps longer", 1, 0, kNever, kAwake, kAwake, kTick, false, kNever,
       kAwake + WakePlan::kStillSleep},
      {"the sleep runs from the clock, not from the machine behind it", 1, 0, kNever, kAwake,
       kAwake + 40 * kMs, kAwake + 50 * kMs, false, kNever,
       kAwake + 40 * kMs + WakePlan::kStillSleep},
      {"a quiet screen wakes for the blink's turn", kQuiet, 0, kFrames + 2, kAwake, kAwake, kTick,
       false, kNever, kLast + 2 * (kFrame + 1)},
      {"a still screen wakes for the blink's turn", 1, 0, kFrames + 9, kAwake, kAwake, kTick, false,
       kNever, kLast + 9 * (kFrame + 1)},
      {"a turn after the longest sleep waits", 1, 0, kFrames + 96, kAwake, kAwake, kTick, false,
       kNever, kAwake + WakePlan::kStillSleep},
      {"a turn at the next retrace", 1, 0, kFrames + 1, kAwake, kAwake, kTick, false, kNever,
       kLast + kFrame + 1},
      {"a command in the sleep wakes it at the retrace after the command", 1, 0, kNever, kAwake,
       kAwake, kTick, false, kAwake + 30 * kMs, kLast + 2 * (kFrame + 1)},
      {"a command just past a retrace, at the one after", 1, 0, kNever, kAwake, kAwake, kTick,
       false, kLast + 3 * kFrame + 1, kLast + 4 * (kFrame + 1)},
      {"a key keeps it awake", 1, kLast, kNever, kAwake, kAwake, kTick, false, kNever, kNext},
      {"a key a while ago lets it sleep a while", 1, kQuiet * kFrame, kNever, kAwake, kAwake, kTick,
       false, kNever, kAwake + WakePlan::kQuietSleep},
      {"a target past the sleep is not run early", 1, 0, kNever, kAwake, kAwake,
       kAwake + 2 * WakePlan::kStillSleep, false, kNever, kAwake + 2 * WakePlan::kStillSleep},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WakePlan plan;
    for (uint64_t n = 1; n <= kFrames; ++n) {
      plan.frame(n * kFrame, n, n == c.changed, n == kFrames ? c.flip : kNever);
    }
    if (c.input_at != 0) plan.input(c.input_at);
    EXPECT_EQ(plan.until(c.now, c.clock, c.target, sound_by(c.sounding, c.target), c.next_command),
              c.expected);
  }
}

// The run's end (the script's end, or its limit) is kept on time, asleep
// or sounding: nothing after it is seen or heard.
TEST(WakePlan, KeepsTheRunsEndOnTime) {
  struct End {
    const char* what;
    uint64_t changed;  // the last retrace that changed the picture
    bool sounding;
    uint64_t end;
    uint64_t expected;
  };
  const End cases[] = {
      {"before the retrace", kFrames, false, kTick + kMs, kTick + kMs},
      {"at the event itself", kFrames, false, kTick, kTick},
      {"in a still screen's sleep", 1, false, kAwake + 30 * kMs, kAwake + 30 * kMs},
      {"while sounding", kFrames, true, kTick + kMs, kTick + kMs},
      {"after the retrace: the retrace", kFrames, false, kNext + kMs, kNext},
  };
  for (const End& c : cases) {
    SCOPED_TRACE(c.what);
    WakePlan plan;
    for (uint64_t n = 1; n <= kFrames; ++n) plan.frame(n * kFrame, n, n == c.changed, kNever);
    EXPECT_EQ(plan.until(kAwake, kAwake, kTick, sound_by(c.sounding, kTick), c.end, c.end),
              c.expected);
  }
}

// The time the plan foretells for retrace `n`, counted on from retrace
// `last`: a ns a frame later than the period measured, for its rounding.
constexpr uint64_t foretold(uint64_t last, uint64_t n) {
  return last * kFrame + (n - last) * (kFrame + 1);
}

TEST(WakePlan, OnASteadyCadenceSleepsToTheFirstRetraceThatMayChange) {
  struct Cadence {
    const char* what;
    std::vector<uint64_t> changes;  // the retraces that changed the picture
    uint64_t frames;                // retraces 1 to this
    uint64_t key_after;             // a key just after this retrace, 0: none
    uint64_t flip;                  // the blink turn foretold at the last retrace
    bool sounding;
    bool unseen;  // the retraces between the changes were not drawn
    uint64_t expected;
  };
  // Changes 5 frames apart (85 ms): the next may come 76.5 ms after the
  // last, at the 5th retrace; 4 and 5 apart: 59.5 ms, at the 4th. Two to a
  // period, 4 and 5 frames after the one two before: 59.5 ms after that.
  const Cadence cases[] = {
      {"learnt from four changes a steady period apart",
       {5, 10, 15, 20},
       20,
       0,
       kNever,
       false,
       false,
       foretold(20, 25)},
      {"periods a frame apart are steady",
       {4, 9, 13, 18},
       18,
       0,
       kNever,
       false,
       false,
       foretold(18, 22)},
      {"learnt over retraces that were not drawn",
       {5, 10, 15, 20},
       20,
       0,
       kNever,
       false,
       true,
       foretold(20, 25)},
      {"kept between the changes", {5, 10, 15, 20}, 22, 0, kNever, false, false, foretold(22, 25)},
      {"two changes to a period, each a steady period after the one two before",
       {1, 4, 5, 8, 10, 13, 14},
       14,
       0,
       kNever,
       false,
       false,
       foretold(14, 17)},
      {"three changes are not yet a cadence",
       {10, 15, 20},
       20,
       0,
       kNever,
       false,
       false,
       21 * kFrame},
      {"past the earliest next change, every retrace",
       {5, 10, 15, 20},
       25,
       0,
       kNever,
       false,
       false,
       26 * kFrame},
      {"broken by a change two frames off",
       {5, 10, 15, 22},
       22,
       0,
       kNever,
       false,
       false,
       23 * kFrame},
      {"broken by a change between", {5, 10, 15, 17, 20}, 20, 0, kNever, false, false, 21 * kFrame},
      {"after a key, every retrace until the next change",
       {5, 10, 15, 20},
       20,
       20,
       kNever,
       false,
       false,
       21 * kFrame},
      {"kept by the change after a key on the cadence",
       {5, 10, 15, 20},
       20,
       17,
       kNever,
       false,
       false,
       foretold(20, 25)},
      {"broken by the key's own change off it",
       {5, 10, 15, 20, 22},
       22,
       21,
       kNever,
       false,
       false,
       23 * kFrame},
      {"learnt again after a break",
       {5, 10, 15, 17, 22, 27, 32},
       32,
       0,
       kNever,
       false,
       false,
       foretold(32, 37)},
      {"no cadence of periods longer than the quiet wait",
       {10, 20, 30, 40},
       40,
       0,
       kNever,
       false,
       false,
       41 * kFrame},
      {"the blink's turn before the next change is woken for",
       {5, 10, 15, 20},
       20,
       0,
       22,
       false,
       false,
       foretold(20, 22)},
      {"a sounding beeper is handed over on time",
       {5, 10, 15, 20},
       20,
       0,
       kNever,
       true,
       false,
       20 * kFrame + 2 * kMs + WakePlan::kSoundingLate},
  };
  for (const Cadence& c : cases) {
    SCOPED_TRACE(c.what);
    WakePlan plan;
    for (uint64_t n = 1; n <= c.frames; ++n) {
      const bool changed = std::find(c.changes.begin(), c.changes.end(), n) != c.changes.end();
      if (c.unseen && !changed && n > c.changes.front()) {
        plan.unseen_frame(n * kFrame, n);
      } else {
        plan.frame(n * kFrame, n, changed, n == c.frames ? c.flip : kNever);
      }
      if (n == c.key_after) plan.input(n * kFrame + kMs);
    }
    const uint64_t at = c.frames * kFrame + kMs;
    EXPECT_EQ(plan.until(at, at, at + kMs, sound_by(c.sounding, at + kMs), kNever), c.expected);
    // A script's command is woken for at the retrace after it all the same.
    EXPECT_EQ(plan.until(at, at, at + kMs, sound_by(c.sounding, at + kMs), at + 3 * kMs),
              std::min(c.expected, foretold(c.frames, c.frames + 1)));
  }
}

// A device that says when it next needs the machine further on than its
// next event lets the host sleep until then, or to the wake the picture
// needs if that comes first; never past a command's retrace, and never short of the
// next event.
TEST(WakePlan, WhileSoundingWakesWhenTheDeviceNeedsTheMachineOn) {
  struct Needed {
    const char* what;
    uint64_t sound_by;
    uint64_t next_command;
    uint64_t expected;
  };
  const Needed cases[] = {
      {"needed before the next event: the event", kTick - kMs, kNever, kTick},
      {"needed between the event and the retrace", kTick + 5 * kMs, kNever, kTick + 5 * kMs},
      {"needed after the retrace: the retrace", kNext + 5 * kMs, kNever, kNext},
      {"a command waits for its retrace, the device's need first", kTick + 5 * kMs, kTick + kMs,
       kTick + 5 * kMs},
  };
  for (const Needed& c : cases) {
    SCOPED_TRACE(c.what);
    WakePlan plan;
    for (uint64_t n = 1; n <= kFrames; ++n) plan.frame(n * kFrame, n, n == kFrames, kNever);
    EXPECT_EQ(plan.until(kAwake, kAwake, kTick, c.sound_by, c.next_command), c.expected);
  }
  // On a steady cadence that sleeps past a retrace, a need after that
  // retrace is kept to rather than the retrace.
  WakePlan plan;
  for (uint64_t n = 1; n <= 40; ++n) plan.frame(n * kFrame, n, n % 4 == 0, kNever);
  const uint64_t at = 40 * kFrame + kMs;
  const uint64_t asleep = plan.until(at, at, at + kMs, kNever, kNever);
  ASSERT_GT(asleep, 41 * kFrame + kMs);
  EXPECT_EQ(plan.until(at, at, at + kMs, 41 * kFrame + 3 * kMs, kNever), 41 * kFrame + 3 * kMs);
  EXPECT_EQ(plan.until(at, at, at + kMs, asleep + kMs, kNever), asleep);
}

TEST(WakePlan, TheForetoldTurnIsNoChangeOfTheProgram) {
  struct Turn {
    uint64_t foretold;  // at retrace kFrames
    bool unseen;        // retraces kFrames + 1 to + 3 not drawn
    bool still;         // still asleep after the changed retrace kFrames + 3 or + 4
  };
  const Turn turns[] = {
      {kFrames + 3, false, true}, {kNever, false, false},    {kFrames + 4, false, false},
      {kFrames + 2, true, true},  {kFrames + 3, true, true}, {kNever, true, false},
      {kFrames + 5, true, false},
  };
  for (const Turn& t : turns) {
    SCOPED_TRACE(testing::Message() << "foretold " << t.foretold << (t.unseen ? ", unseen" : ""));
    WakePlan plan;
    for (uint64_t n = 1; n <= kFrames; ++n) {
      plan.frame(n * kFrame, n, n == 1, n == kFrames ? t.foretold : kNever);
    }
    const uint64_t changed = t.unseen ? kFrames + 4 : kFrames + 3;
    for (uint64_t n = kFrames + 1; n < changed; ++n) {
      if (t.unseen) {
        plan.unseen_frame(n * kFrame, n);
      } else {
        plan.frame(n * kFrame, n, false, t.foretold);
      }
    }
    plan.frame(changed * kFrame, changed, true, kNever);
    const uint64_t now = changed * kFrame + kMs;
    const uint64_t sleeps = plan.until(now, now, now + kMs, kNever, kNever);
    EXPECT_EQ(sleeps, t.still ? now + WakePlan::kStillSleep : (changed + 1) * kFrame);
  }
}

TEST(WakePlan, ARetraceIsSupersededOnceTheNextIsDueToo) {
  WakePlan plan;
  EXPECT_FALSE(plan.superseded(kFrame, 10 * kFrame));  // no period yet
  for (uint64_t n = 1; n <= kFrames; ++n) plan.frame(n * kFrame, n, n == kFrames, kNever);
  struct Case {
    uint64_t clock;
    bool superseded;
  };
  for (const Case& c : {Case{kNext, false}, Case{kNext + kFrame, false},
                        Case{kNext + kFrame + 1, true}, Case{kNext + 5 * kFrame, true}}) {
    EXPECT_EQ(plan.superseded(kNext, c.clock), c.superseded) << c.clock;
  }
  // An unseen retrace still measures the period.
  plan.unseen_frame(kNext, kFrames + 1);
  EXPECT_EQ(plan.until(kNext + kMs, kNext + kMs, kNext + 2 * kMs, kNever, kNever), kNext + kFrame);
}

TEST(WakePlan, BeforeTwoFramesEveryEventIsWaitedFor) {
  WakePlan plan;
  EXPECT_EQ(plan.until(kMs, kMs, 10 * kMs, kNever, kNever), 10 * kMs);
  plan.frame(kFrame, 1, true, kNever);
  EXPECT_EQ(plan.until(kFrame + kMs, kFrame + kMs, kFrame + 10 * kMs, kNever, kNever),
            kFrame + 10 * kMs);
}

}  // namespace
}  // namespace host
