// How the window host sleeps: on the display's connection where it can be
// had, else SDL's wait where it sleeps until an event, and never SDL's
// wait while a joystick is open, since SDL then looks for events every
// millisecond.
#if defined(PORUTANGA_HAVE_SDL)

#include "host/window/event_wait.hpp"

#include <SDL.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "fixtures/scratch_path.hpp"

namespace host {
namespace {

constexpr uint64_t kMs = pc98::kNanosPerMilli;

// A named pipe standing in for a pad's device node.
struct FifoPad {
  explicit FifoPad(const std::string& name)
      : path(porutanga_test::scratch_path("pad-" + name).string()) {
    ::unlink(path.c_str());
    EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0) << path;
  }
  ~FifoPad() {
    hang_up();
    if (peek >= 0) ::close(peek);
    ::unlink(path.c_str());
  }
  FifoPad(const FifoPad&) = delete;
  FifoPad& operator=(const FifoPad&) = delete;

  // The device's side, once the watch has opened its own.
  void connect() {
    writer = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(writer, 0) << path;
  }
  void send(size_t bytes) {
    const std::string input(bytes, 'e');
    ASSERT_EQ(::write(writer, input.data(), bytes), static_cast<ssize_t>(bytes));
  }
  void hang_up() {
    if (writer >= 0) ::close(writer);
    writer = -1;
  }
  // Another reader of the same pipe: what it sees is what is left in it.
  int reader() {
    if (peek < 0) peek = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    return peek;
  }

  std::string path;
  int writer = -1;
  int peek = -1;
};

bool readable(int fd) {
  pollfd one{fd, POLLIN, 0};
  return ::poll(&one, 1, 0) > 0 && (one.revents & POLLIN) != 0;
}

TEST(EventWait, TheWayToSleepForEachDriverAndJoystick) {
  struct Case {
    uint64_t ns;
    WaitScene scene;
    WaitKind kind;
    uint64_t slept;
    bool pads;
  };
  // Where SDL's wait sleeps, whether a joystick is open, whether the
  // display's connection can be had.
  constexpr auto at = [](bool sdl_waits, bool joysticks, bool display) {
    return WaitScene{sdl_waits, joysticks, display, false, 0};
  };
  // A joystick open, every pad's node watched, the nodes left alone for
  // `resting` still.
  constexpr auto watched = [](bool display, uint64_t resting) {
    return WaitScene{true, true, display, true, resting};
  };
  const Case cases[] = {
      // The display's connection, as long as asked.
      {17 * kMs + 300, at(true, false, true), WaitKind::kDisplay, 17 * kMs + 300, false},
      {kMs - 1, at(true, false, true), WaitKind::kDisplay, kMs - 1, false},
      // Else SDL's wait, in whole milliseconds rounded up.
      {17 * kMs + 300, at(true, false, false), WaitKind::kSdl, 18 * kMs, false},
      {250 * kMs, at(true, false, false), WaitKind::kSdl, 250 * kMs, false},
      // Under a millisecond, or a driver whose wait would look every
      // millisecond: a plain sleep.
      {kMs - 1, at(true, false, false), WaitKind::kSleep, kMs - 1, false},
      {60 * kMs, at(false, false, false), WaitKind::kSleep, 60 * kMs, false},
      // A joystick open whose node is not watched: the display's
      // connection, or a sleep, at most kPadPoll at a time, so that SDL
      // reads the pads.
      {250 * kMs, at(true, true, true), WaitKind::kDisplay, kPadPoll, false},
      {5 * kMs, at(true, true, true), WaitKind::kDisplay, 5 * kMs, false},
      {250 * kMs, at(true, true, false), WaitKind::kSleep, kPadPoll, false},
      {60 * kMs, at(false, true, false), WaitKind::kSleep, kPadPoll, false},
      // Every pad's node watched, with the display: both wake the host, up
      // to kPadWatchCap at a time.
      {250 * kMs, watched(true, 0), WaitKind::kDisplay, kPadWatchCap, true},
      {60 * kMs, watched(true, 0), WaitKind::kDisplay, 60 * kMs, true},
      {kMs - 1, watched(true, 0), WaitKind::kDisplay, kMs - 1, true},
      // Without it the keyboard is read only at a wake: the pads wake it,
      // at most kPadPoll at a time still.
      {250 * kMs, watched(false, 0), WaitKind::kSleep, kPadPoll, true},
      {5 * kMs, watched(false, 0), WaitKind::kSleep, 5 * kMs, true},
      // Just after a pad woke the host its nodes are left alone, until the
      // rest is over (a pad that sends all the time wakes it no more often
      // than polling).
      {250 * kMs, watched(true, 7 * kMs), WaitKind::kDisplay, 7 * kMs, false},
      {3 * kMs, watched(true, 7 * kMs), WaitKind::kDisplay, 3 * kMs, false},
      {250 * kMs, watched(true, kPadRest), WaitKind::kDisplay, kPadRest, false},
      {250 * kMs, watched(false, 7 * kMs), WaitKind::kSleep, 7 * kMs, false},
      // A joystick's node watched counts for nothing without a joystick.
      {250 * kMs, WaitScene{true, false, true, true, 0}, WaitKind::kDisplay, 250 * kMs, false},
  };
  for (const Case& c : cases) {
    const WaitScene& s = c.scene;
    const Wait wait = plan_wait(c.ns, s);
    const std::string name =
        std::to_string(c.ns) + " sdl_waits " + std::to_string(s.sdl_waits) + " joysticks " +
        std::to_string(s.joysticks) + " display " + std::to_string(s.display) + " watched " +
        std::to_string(s.pads_watched) + " resting " + std::to_string(s.pads_resting);
    EXPECT_EQ(wait.kind, c.kind) << name;
    EXPECT_EQ(wait.ns, c.slept) << name;
    EXPECT_EQ(wait.pads, c.pads) << name;
  }
  // The longer sleep is worth having only if it is longer.
  static_assert(kPadWatchCap > kPadPoll && kPadRest <= kPadPoll);
}

TEST(EventWait, SdlIsPumpedOnlyWhereSomethingCanHaveComeForIt) {
  struct Case {
    PumpScene scene;
    bool pumped;
  };
  // A wake of the time alone after a wait that watched all SDL reads,
  // `since` the last pump, the display last busy `display` ago.
  constexpr auto quiet = [](uint64_t since, uint64_t display, bool joysticks = false) {
    return PumpScene{false, false, false, joysticks, since, display};
  };
  constexpr uint64_t kLongAgo = 60 * pc98::kNanosPerSecond;
  const Case cases[] = {
      // Nothing can have come: SDL's queue is all there is.
      {quiet(20 * kMs, kLongAgo), false},
      {quiet(kSdlPumpGap - 1, kLongAgo), false},
      {quiet(kPadWatchCap - 1, kLongAgo, true), false},
      // The wait was woken (the display, a pad, a signal), or Xlib holds
      // events it read in (an update's reply came after them).
      {PumpScene{false, true, false, false, 20 * kMs, kLongAgo}, true},
      {PumpScene{false, false, true, false, 20 * kMs, kLongAgo}, true},
      // The wait could not see all SDL reads (no connection, a pad's node
      // left alone, SDL's own wait).
      {PumpScene{true, false, false, false, 20 * kMs, kLongAgo}, true},
      {PumpScene{true, false, false, true, 20 * kMs, kLongAgo}, true},
      // SDL's own clocks: a pad plugged in, the screensaver; input from a
      // pad's other nodes.
      {quiet(kSdlPumpGap, kLongAgo), true},
      {quiet(kPadWatchCap, kLongAgo, true), true},
      // The display had something: every wake pumps until one comes
      // kSdlFocusDelay after it, when SDL tells of a focus change.
      {quiet(5 * kMs, 5 * kMs), true},
      {quiet(5 * kMs, 150 * kMs), true},
      {quiet(5 * kMs, kSdlFocusDelay + 4 * kMs), true},
      {quiet(5 * kMs, kSdlFocusDelay + 5 * kMs), false},
      {quiet(100 * kMs, kSdlFocusDelay + 20 * kMs), true},
  };
  for (const Case& c : cases) {
    const PumpScene& s = c.scene;
    const std::string name =
        "missed " + std::to_string(s.missed) + " woken " + std::to_string(s.woken) + " queued " +
        std::to_string(s.queued) + " joysticks " + std::to_string(s.joysticks) + " since " +
        std::to_string(s.since_pump) + " display " + std::to_string(s.since_display);
    EXPECT_EQ(pump_needed(s), c.pumped) << name;
  }
  // SDL's delay of 200 ms for a focus change is covered.
  static_assert(kSdlFocusDelay > 200 * pc98::kNanosPerMilli && kSdlFocusDelay < kSdlPumpGap);
}

TEST(EventWait, AGamepadPluggedInShortensTheSleepUnlessItsNodeIsWatched) {
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
  PadWatch watch;
  EventWait waits;
  waits.open(nullptr, &watch);  // no window: no driver to wait on
  EXPECT_EQ(waits.plan(200 * kMs).ns, 200 * kMs);
  const int pad = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 6, 15, 0);
  ASSERT_GE(pad, 0) << SDL_GetError();
  // SDL's virtual pad has no node of its own: a pipe stands in for one.
  const FifoPad node("watched");
  ASSERT_TRUE(watch.add(1, node.path.c_str()));
  Wait wait = waits.plan(200 * kMs);
  EXPECT_EQ(wait.ns, kPadPoll);
  EXPECT_TRUE(wait.pads);
  // One pad whose node cannot be had: every pad is polled for again.
  EXPECT_FALSE(watch.add(2, nullptr));
  wait = waits.plan(200 * kMs);
  EXPECT_EQ(wait.ns, kPadPoll);
  EXPECT_FALSE(wait.pads);
  SDL_JoystickDetachVirtual(pad);
  EXPECT_EQ(waits.plan(200 * kMs).ns, 200 * kMs);
  SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

TEST(PadWatch, OnlyAPadsInputDeviceOrAPipeIsWatched) {
  const FifoPad fifo("kinds");
  const std::string file = porutanga_test::scratch_path("pad-file").string();
  { std::ofstream(file) << "a file is always ready to read"; }
  struct Case {
    const char* path;
    bool watched;
  };
  const Case cases[] = {
      {fifo.path.c_str(), true},
      {nullptr, false},      // SDL names no node (its virtual pads)
      {"/dev/null", false},  // a device, but not one of a pad's input
      {"", false},
      {"relative/event0", false},
      {"/nonexistent/dev/input/event0", false},
      {file.c_str(), false},
      {"/", false},
  };
  for (const Case& c : cases) {
    const std::string name = c.path != nullptr ? c.path : "(none)";
    PadWatch watch;
    EXPECT_TRUE(watch.all_watched()) << "no pad open";
    EXPECT_EQ(watch.add(7, c.path), c.watched) << name;
    EXPECT_EQ(watch.all_watched(), c.watched) << name;
    std::vector<pollfd> fds;
    watch.descriptors(fds);
    EXPECT_EQ(fds.size(), c.watched ? 1u : 0u) << name;
    watch.remove(7);
    EXPECT_TRUE(watch.all_watched()) << name;
  }
  ::unlink(file.c_str());
}

// Pipes stand in for the pads' nodes and for the display's connection: a
// pad's node gets its input the way an evdev or hidraw node does, and a
// pad pulled out hangs up its node as a pipe's writer closing does.
TEST(EventWait, APadsInputEndsTheWaitAndIsThrownAway) {
  constexpr uint64_t kLong = 600 * pc98::kNanosPerSecond;  // never reached
  PadWatch watch;
  FifoPad first("first"), second("second");
  ASSERT_TRUE(watch.add(1, first.path.c_str()));
  ASSERT_TRUE(watch.add(2, second.path.c_str()));
  first.connect();
  second.connect();
  int display[2];
  ASSERT_EQ(::pipe2(display, O_CLOEXEC | O_NONBLOCK), 0);

  EXPECT_EQ(wait_on(display[0], &watch, kMs), Woken::kTime);
  // An event of the first pad, then more than one read takes.
  for (size_t bytes : {size_t{24}, size_t{60000}}) {
    first.send(bytes);
    EXPECT_EQ(wait_on(display[0], &watch, kLong), Woken::kPad) << bytes;
    EXPECT_FALSE(readable(first.reader())) << bytes << ": left for the next wait";
    EXPECT_EQ(wait_on(display[0], &watch, kMs), Woken::kTime) << bytes;
  }
  // The display's connection is SDL's to read: it is left as it was.
  ASSERT_EQ(::write(display[1], "x", 1), 1);
  EXPECT_EQ(wait_on(display[0], &watch, kLong), Woken::kDisplay);
  EXPECT_EQ(wait_on(display[0], &watch, kLong), Woken::kDisplay);
  char byte;
  ASSERT_EQ(::read(display[0], &byte, 1), 1);

  // The first pad pulled out: it wakes the host once and is then no longer
  // watched, while the second still wakes it.
  first.hang_up();
  EXPECT_EQ(wait_on(display[0], &watch, kLong), Woken::kPad);
  EXPECT_FALSE(watch.all_watched());
  std::vector<pollfd> fds;
  watch.descriptors(fds);
  ASSERT_EQ(fds.size(), 1u);
  EXPECT_EQ(wait_on(display[0], &watch, kMs), Woken::kTime);
  second.send(24);
  EXPECT_EQ(wait_on(-1, &watch, kLong), Woken::kPad);
  EXPECT_EQ(wait_on(-1, &watch, kMs), Woken::kTime);
  // SDL lets the pulled-out pad go: the rest are all watched again.
  watch.remove(1);
  EXPECT_TRUE(watch.all_watched());
  ::close(display[0]);
  ::close(display[1]);
}

}  // namespace
}  // namespace host

#endif
