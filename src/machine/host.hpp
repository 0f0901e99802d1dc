// Seam 2: the machine as a host (window, terminal, headless runner) sees it.
//
// A host builds a Computer, runs a program on it and is called back while
// machine time passes: to wait or feed input (advance), to show a finished
// frame (frame) and to hear the beeper (beeper). Everything a host shows or
// plays is derived from the Panel; it never reaches into the program.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "machine/screen.hpp"
#include "machine/services.hpp"
#include "machine/text_cell.hpp"  // how hosts read the text planes
#include "machine/units.hpp"

namespace pc98 {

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

// What a host may do to the machine while it runs.
class Controls {
 public:
  virtual ~Controls() = default;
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

// What a host may look at while the machine runs; its controls are apart,
// so that what only shows or dumps the machine takes a const Panel.
class Panel {
 public:
  virtual ~Panel() = default;
  virtual uint64_t now() const = 0;  // machine time, ns since power-on
  // The display as it stands, with what changed since the retrace before
  // (for Host::frame).
  virtual Screen screen() const = 0;
  virtual double timer_clock_hz() const = 0;
  virtual bool beeper_on() const = 0;
  virtual uint16_t beeper_count() const = 0;
  virtual const Settings& settings() const = 0;
  virtual Controls& controls() = 0;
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

 private:
  std::unique_ptr<Machine> machine_;
};

}  // namespace pc98
