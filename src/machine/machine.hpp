// The emulated PC-9801 under MS-DOS: one object that owns all machine state.
//
// The devices keep their registers in classes of their own (devices/, dos/);
// the BIOS, DOS and the graphics ROM are C++ routines registered at far
// addresses; the program's interrupt handlers are its own routines
// registered in its code segment. Everything happens on one thread in
// machine time (ns since power-on). Hardware interrupts are delivered
// between seam-1 calls.
//
// This header is what seam 1, the Computer and the machine's tests reach.
// Firmware and DOS include machine/internal.hpp, which adds the numbers of
// the interrupts and functions they serve and what their services cost.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <unordered_map>

#include "machine/devices/beeper.hpp"
#include "machine/devices/crt.hpp"
#include "machine/devices/display.hpp"
#include "machine/devices/keyboard.hpp"
#include "machine/devices/pic.hpp"
#include "machine/devices/pit.hpp"
#include "machine/devices/system_port.hpp"
#include "machine/dos/arena.hpp"
#include "machine/dos/clock.hpp"
#include "machine/dos/console.hpp"
#include "machine/dos/loader.hpp"
#include "machine/host.hpp"
#include "machine/idle.hpp"
#include "machine/memory.hpp"
#include "machine/run_end.hpp"
#include "machine/services.hpp"

namespace pc98 {

class Machine final : public Panel, public Controls {
 public:
  using Service = std::function<void(Machine&, Regs&)>;

  explicit Machine(const Settings& settings);
  ~Machine() override;

  // ---- seam 1, as the program calls it (services.cpp forwards here) ----
  uint8_t in(uint16_t port);
  void out(uint16_t port, uint8_t value);
  uint8_t peek8(uint16_t seg, uint16_t off);
  uint16_t peek16(uint16_t seg, uint16_t off);
  void poke8(uint16_t seg, uint16_t off, uint8_t value);
  void poke16(uint16_t seg, uint16_t off, uint16_t value);
  void program_interrupt(uint8_t vector, Regs& regs);
  void cli();
  void sti();
  FarPtr routine_address(Routine routine) { return loader_.routine_address(routine); }
  uint16_t data_offset(const void* object, uint16_t size);
  uint16_t data_segment() const { return loader_.data_segment(); }
  uint16_t code_segment() const { return loader_.code_segment(); }
  uint16_t psp_segment() const { return loader_.psp_segment(); }

  // ---- running ----
  // Makes this machine the one seam 1 talks to, with `host` behind it, for
  // the lifetime of the object.
  class Session {
   public:
    Session(Machine& machine, Host& host);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

   private:
    Machine* previous_;
  };
  // Inline: every call of seam 1 asks for it.
  static Machine* current() { return current_; }
  // Loads a program image: command tail into the PSP.
  void load(std::string_view command_line);
  void set_trace(TraceSink* sink) { trace_ = sink; }

  // ---- the devices, for firmware, DOS and the machine's tests ----
  Memory& memory() { return memory_; }
  const Memory& memory() const { return memory_; }
  DosConsole& console() { return console_; }
  Keyboard& keyboard() { return keyboard_; }
  const Pic& pic() const { return pic_; }
  const Pit& pit() const { return pit_; }
  const Crt& crt() const { return crt_; }
  const Beeper& beeper() const { return beeper_; }
  const Display& display() const { return display_; }
  const DosClock& clock() const { return clock_; }
  const DosArena& arena() const { return arena_; }

  // ---- for firmware and DOS ----
  // Port access from inside the machine: no cost, not traced.
  uint8_t port_read(uint16_t port);
  void port_write(uint16_t port, uint8_t value);
  // Raises a software interrupt from inside the machine (DOS raising 23h):
  // not traced as the program's.
  void raise(uint8_t vector, Regs& regs) { dispatch(vector, regs); }
  void register_service(FarPtr at, Service service);
  // Lets machine time pass (interrupts keep coming). Most calls cross no
  // event and find nothing to deliver: that much is done here, inline.
  void spend(uint64_t ns) {
    const uint64_t target = now_ + ns;
    if (std::min(next_device_event(), host_horizon_) > target) {
      now_ = std::max(now_, target);
      if (interrupt_flag_ && pic_.deliverable() >= 0) deliver();
      return;
    }
    spend_until(target);
  }
  // A poll of the program (key sense, flush, clock read): the same polls
  // twice over with nothing changed in between let time skip ahead.
  void poll(uint32_t signature);
  // Something machine-visible changed.
  void changed() { ++change_count_; }
  // Waits (in machine time) for the next thing to happen.
  void idle();
  bool interrupts_enabled() const { return interrupt_flag_; }
  void set_palette(int number, uint8_t colour);
  void set_graphics_shown(bool shown);
  void set_beeper(bool on);
  void set_beeper_count(uint16_t count);
  // DOS hands out a block of the arena.
  std::optional<uint16_t> allocate(uint16_t paragraphs);
  // DOS ends the program with a status: the run is over.
  [[noreturn]] void exit_program(int status);

  // ---- Panel ----
  uint64_t now() const override { return now_; }
  Screen screen() const override;
  double timer_clock_hz() const override;
  bool beeper_on() const override { return beeper_.on(); }
  uint16_t beeper_count() const override { return beeper_.count(); }
  const Settings& settings() const override { return settings_; }
  Controls& controls() override { return *this; }
  // What screen() gathers, one by one.
  const uint8_t* text_chars() const;
  const uint8_t* text_attrs() const;
  const uint8_t* graphics_plane(int plane) const;
  uint8_t palette(int number) const { return display_.palette(number); }
  bool graphics_shown() const { return display_.shown(); }
  Cursor cursor() const { return console_.cursor(); }
  uint64_t frames() const { return crt_.frames(); }
  FrameScrolls frame_scrolls() const { return frame_scrolls_; }
  ScreenWrites frame_writes() const { return memory_.screen_writes(); }
  // The graphics ROM's whole-byte scroll, for the host's next frame.
  void note_scroll(const GraphicsScroll& scroll);

  // ---- Controls ----
  void set_key(uint8_t code, bool held) override;
  bool key_held(uint8_t code) const override { return keyboard_.held(code); }
  void release_all_keys() override;
  uint64_t key_reads(int group) const override { return keyboard_.reads(group); }
  void power_off() override { power_off_requested_ = true; }

 private:
  void install_bios();
  void install_dos();
  void dispatch(uint8_t vector, Regs& regs);
  struct Destination;
  // The service or routine at a linear address, if any.
  Destination destination_at(uint32_t linear) const;
  void call_routine(Routine routine);
  void ask_host(uint64_t due);
  void ring_bell();
  void tell_host_beeper();
  // Runs every device event due by now; delivers nothing.
  void run_due_events();
  // Delivers pending hardware interrupts while the rules allow.
  void deliver();
  // The seam-1 prologue: cost, due events, interrupt delivery.
  void step(uint64_t cost) { spend(cost); }
  uint64_t next_device_event() const { return std::min(pit_.next_tick(), crt_.next_retrace()); }
  // The rest of spend(): the events due by `target` on the way there.
  void spend_until(uint64_t target);
  void raise_irq(int level);
  void trace(TraceEvent::Kind kind, uint16_t a = 0, uint16_t b = 0, uint16_t value = 0);
  void check_power();

  Settings settings_;
  Memory memory_;
  DosConsole console_;
  Host* host_ = nullptr;
  TraceSink* trace_ = nullptr;

  static inline Machine* current_ = nullptr;  // the machine of the running session

  uint64_t now_ = 0;
  uint64_t host_horizon_ = 0;  // next time the host must be asked
  bool power_off_requested_ = false;
  bool interrupt_flag_ = true;

  std::unordered_map<uint32_t, Service> services_;
  // Where each vector led the last time it was found to lead somewhere:
  // most interrupts go where they went before, and finding the service or
  // routine at an address takes two hash lookups. A routine's address never
  // changes; a service registered anew clears what its address led to.
  struct Destination {
    uint32_t linear = UINT32_MAX;  // no address is this far up
    const Service* service = nullptr;
    Routine routine = nullptr;
  };
  std::array<Destination, 256> destinations_{};
  bool destinations_kept_ = false;

  Pic pic_;
  Pit pit_;
  Crt crt_;
  Beeper beeper_;
  SystemPort system_port_;
  Display display_;
  Keyboard keyboard_;
  DosClock clock_;
  DosArena arena_;
  Loader loader_;
  FrameScrolls frame_scrolls_;  // since the last retrace

  uint64_t change_count_ = 1;
  IdleDetector idle_detector_;
};

// The machine inside a Computer, for the machine's own tests: they look at
// its devices after a run. Not part of seam 2 (hosts cannot include this
// header).
Machine& machine_of(Computer& computer);

}  // namespace pc98
