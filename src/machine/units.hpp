// What the machine is and counts in: its screen's sizes, its clocks, the
// units of machine time and what it is set up with at power-on. Below both
// the machine's devices and the hosts, so that neither has to reach the
// other's side for them.
#pragma once

#include <cstdint>

namespace pc98 {

constexpr int kTextColumns = 80;
constexpr int kTextRows = 25;
constexpr int kTextBytes = 2 * kTextColumns * kTextRows;  // one plane
constexpr int kGraphicsWidth = 640;
constexpr int kGraphicsHeight = 400;
constexpr int kPlaneBytes = kGraphicsWidth / 8 * kGraphicsHeight;
constexpr int kGraphicsPlanes = 4;  // blue, red, green, intensity
constexpr int kPaletteNumbers = 8;
constexpr uint64_t kNever = UINT64_MAX;

constexpr uint64_t kNanosPerMicro = 1000;
constexpr uint64_t kNanosPerMilli = 1000 * 1000;
constexpr uint64_t kNanosPerSecond = 1000 * 1000 * 1000;

// The revision of when things happen in machine time: the services' costs
// (the table in internal.hpp), the devices' timings, and the program's own
// start-up as the machine times it. It changes with any change that moves
// an event of a run in machine time (a trace that differs in its times
// alone); a recording carries it, and a replay on a build with another one
// says so, since a key within a few microseconds of a key read may then
// fall on the other side of it.
constexpr int kTimingRevision = 1;

// The 400-line display: dot clock 21.0526 MHz, 848 dots by 440 lines a
// frame, 56.42 frames a second.
constexpr uint64_t kDotClock = 21052600;
constexpr uint64_t kDotsPerFrame = 848 * 440;
constexpr double kFramesPerSecond = static_cast<double>(kDotClock) / kDotsPerFrame;

enum class TimerClock { k1_9968MHz, k2_4576MHz };

struct DateTime {
  int year = 1994, month = 4, day = 1, hour = 12, minute = 0, second = 0;
};

struct Settings {
  TimerClock timer_clock = TimerClock::k1_9968MHz;
  uint32_t dos_free_kb = 560;  // what DOS leaves free on a 640 KB machine
  DateTime start;              // the DOS clock at power-on
  // What system port 42h reads besides its clock bit (bit 5): the other
  // bits differ between models (bit 1 among them); the hosts leave them 0.
  uint8_t system_port_bits = 0x00;
};

}  // namespace pc98
