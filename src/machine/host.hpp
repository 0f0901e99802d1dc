// Seam 2: the machine as a host (window, terminal, headless runner) sees it.
//
// A host builds a Computer, runs a program on it and is called back while
// machine time passes: to wait or feed input (advance), to show a finished
// frame (frame) and to hear the beeper (beeper). Everything a host shows or
// plays is derived from the Panel; it never reaches into the program.
#pragma once

#include <bitset>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "machine/services.hpp"
#include "machine/text_cell.hpp"  // how hosts read the text planes

namespace pc98 {

constexpr int kTextColumns = 80;
constexpr int kTextRows = 25;
constexpr int kTextBytes = 2 * kTextColumns * kTextRows;  // one plane
constexpr int kGraphicsWidth = 640;
constexpr int kGraphicsHeight = 400;
constexpr int kPlaneBytes = kGraphicsWidth / 8 * kGraphicsHeight;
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

struct Cursor {
  int column = 0;
  int row = 0;
  bool shown = true;
};

// One seam-1 event of the program, for the --trace file.
struct TraceEvent {
  enum class Kind { In, Out, Int, Irq, Cli, Sti, WriteByte, WriteWord, Exit };
  uint64_t time = 0;  // ns of machine time
  Kind kind = Kind::In;
  uint16_t a = 0;      // port, vector, level, segment or exit status
  uint16_t b = 0;      // offset
  uint16_t value = 0;  // byte or word
  Regs regs;           // software interrupts: registers on entry
};

class TraceSink {
 public:
  virtual ~TraceSink() = default;
  virtual void trace(const TraceEvent& event) = 0;
};

// A whole-byte scroll of the graphics screen as the graphics ROM did it:
// lines [first_line, end_line) of every plane moved `bytes` bytes (8 dots
// each) to the left, the bytes uncovered at the right set anew. A host that
// keeps the picture can move what it shows the same way and draw only what
// then differs.
struct GraphicsScroll {
  int first_line = 0;
  int end_line = 0;
  int bytes = 0;
};

// The scrolls of one frame, in the order they happened. More than kMax of
// them are not kept: `count` is then kMax + 1 and the host is to compare
// the planes as they are.
struct FrameScrolls {
  static constexpr int kMax = 4;
  int count = 0;
  GraphicsScroll scroll[kMax];
  bool overflowed() const { return count > kMax; }
};

// The screen's memory written since the retrace before: the text rows
// (characters or attributes) and the graphics lines (any plane) that a
// write touched. A host that keeps the picture need look again only there;
// a write that left the bytes as they were may count or not.
struct ScreenWrites {
  std::bitset<kTextRows> text_rows;
  std::bitset<kGraphicsHeight> graphics_lines;
  // What a host is to take when nothing tells it more.
  static ScreenWrites everything() {
    ScreenWrites all;
    all.text_rows.set();
    all.graphics_lines.set();
    return all;
  }
};

// What a host may look at and touch while the machine runs.
class Panel {
 public:
  virtual ~Panel() = default;
  virtual uint64_t now() const = 0;  // machine time, ns since power-on
  // Text VRAM: characters at A000h and attributes at A200h, kTextBytes each.
  virtual const uint8_t* text_chars() const = 0;
  virtual const uint8_t* text_attrs() const = 0;
  // Graphics planes: 0 blue (A800h), 1 red (B000h), 2 green (B800h),
  // 3 intensity (E000h); kPlaneBytes each, 80 bytes a line, MSB leftmost.
  virtual const uint8_t* graphics_plane(int plane) const = 0;
  // The colour number (0..7, bit 0 blue, 1 red, 2 green) that dots of
  // palette number 0..7 are shown in.
  virtual uint8_t palette(int number) const = 0;
  virtual bool graphics_shown() const = 0;
  virtual Cursor cursor() const = 0;
  virtual uint64_t frames() const = 0;  // retraces since power-on
  // The graphics' scrolls since the retrace before, for Host::frame.
  virtual FrameScrolls frame_scrolls() const { return {}; }
  // The screen's memory written since the retrace before, for Host::frame.
  virtual ScreenWrites frame_writes() const { return ScreenWrites::everything(); }
  virtual double timer_clock_hz() const = 0;
  virtual bool beeper_on() const = 0;
  virtual uint16_t beeper_count() const = 0;
  virtual const Settings& settings() const = 0;

  // Key matrix, by key code (8 x group + bit, 00h..7Fh).
  virtual void set_key(uint8_t code, bool held) = 0;
  virtual bool key_held(uint8_t code) const = 0;
  virtual void release_all_keys() = 0;
  // How many times the program has read key group `group` (0..15: the codes
  // 8 x group + bit) since power-on; a host that holds a short tap until
  // the program has seen it goes by this.
  virtual uint64_t key_reads(int group) const = 0;
  // Switch off: the run ends as soon as the host returns to the machine.
  virtual void power_off() = 0;
};

class Host {
 public:
  virtual ~Host() = default;
  // The next machine time at which the host has something to do (an input
  // event of a script, a dump), or kNever when it cannot know in advance.
  virtual uint64_t next_event() { return kNever; }
  // Machine time is about to reach `target`. The host may wait here (real
  // time), touch the panel, and returns the time reached: `target`, or an
  // earlier time at which it acted (a key), which must be later than
  // panel.now(). The machine then goes on from there. Applying the same
  // events at the same returned times reproduces a run exactly.
  virtual uint64_t advance(Panel& panel, uint64_t target) = 0;
  // A retrace began: the frame before it is complete.
  virtual void frame(Panel& /*panel*/) {}
  // The beeper changed (switched, or a new count), at machine time `time`.
  virtual void beeper(uint64_t /*time*/, bool /*on*/, uint16_t /*count*/) {}
};

struct RunResult {
  enum class End { Exit, PowerOff, Fault };
  End end = End::Exit;
  int status = 0;     // the program's exit status
  std::string fault;  // what went wrong, for End::Fault
};

using ProgramEntry = void (*)();

class Machine;

// One PC-9801 with MS-DOS, from power-on to power-off.
class Computer {
 public:
  explicit Computer(const Settings& settings);
  ~Computer();
  Computer(const Computer&) = delete;
  Computer& operator=(const Computer&) = delete;

  void set_trace(TraceSink* sink);
  // Loads the program with its DOS command line and runs it until it exits,
  // the host powers off or the machine faults.
  RunResult run(Host& host, ProgramEntry entry, std::string_view command_line);
  Panel& panel();
  Machine& machine();  // for the machine's own tests

 private:
  std::unique_ptr<Machine> machine_;
};

}  // namespace pc98
