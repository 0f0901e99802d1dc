// The emulated PC-9801 under MS-DOS: one object that owns all machine state.
//
// Devices keep their registers; the BIOS, DOS and the graphics ROM are C++
// routines registered at far addresses; the program's interrupt handlers are
// its own routines registered in its code segment. Everything happens on one
// thread in machine time (ns since power-on). Hardware interrupts are
// delivered between seam-1 calls.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "machine/dos/console.hpp"
#include "machine/host.hpp"
#include "machine/memory.hpp"
#include "machine/services.hpp"

namespace pc98 {

// I/O ports.
constexpr uint16_t kPortPicCommand = 0x00;
constexpr uint16_t kPortPicMask = 0x02;
constexpr uint16_t kPortSystemPortC = 0x35;    // 8255 port C (read)
constexpr uint16_t kPortSystemControl = 0x37;  // 8255 port C bit set/reset
constexpr uint16_t kPortSystem = 0x42;         // 8255 port B: bit 5 set = 1.9968 MHz
constexpr uint16_t kPortCrtStatus = 0x60;      // bit 5 set during retrace
constexpr uint16_t kPortRetraceArm = 0x64;
constexpr uint16_t kPortPitCounter0 = 0x71;
constexpr uint16_t kPortPitCounter1 = 0x73;
constexpr uint16_t kPortPitCounter2 = 0x75;
constexpr uint16_t kPortPitControl = 0x77;
constexpr uint16_t kPortPitCounter0Alias = 0x3FD9;
constexpr uint16_t kPortBeeperCount = 0x3FDB;  // counter 1
constexpr uint16_t kPortPitCounter2Alias = 0x3FDD;
constexpr uint16_t kPortPitControlAlias = 0x3FDF;
constexpr uint16_t kPortPalette37 = 0xA8;  // high nibble colour 3, low 7
constexpr uint16_t kPortPalette15 = 0xAA;
constexpr uint16_t kPortPalette26 = 0xAC;
constexpr uint16_t kPortPalette04 = 0xAE;

constexpr uint8_t kPicEoi = 0x20;
constexpr uint8_t kPicPowerOnMask = 0x3D;  // levels 1, 6 and 7 open, as DOS leaves it
constexpr uint8_t kBuzzerOn = 0x06;        // port C bit 3 (buzzer inhibit) reset
constexpr uint8_t kBuzzerOff = 0x07;       // port C bit 3 set
constexpr uint8_t kSystemClockBit = 0x20;  // port 42h: 1.9968 MHz timer clock

// Interrupt levels of the master 8259 and their vectors.
constexpr int kIrqTimer = 0;
constexpr int kIrqKeyboard = 1;
constexpr int kIrqRetrace = 2;
constexpr uint8_t kIrqVectorBase = 0x08;

// Software interrupts the machine serves.
constexpr uint8_t kIntKeyboardBios = 0x18;
constexpr uint8_t kIntDos = 0x21;
constexpr uint8_t kIntDosBreak = 0x23;
constexpr uint8_t kIntDosFastPutc = 0x29;

// Keyboard BIOS functions (AH).
constexpr uint8_t kBiosKeySense = 0x04;
constexpr uint8_t kBiosBuzzerOn = 0x17;
constexpr uint8_t kBiosBuzzerOff = 0x18;

// DOS functions (AH).
constexpr uint8_t kDosConsoleOutput = 0x02;
constexpr uint8_t kDosDirectConsoleIo = 0x06;
constexpr uint8_t kDosInputNoEcho = 0x08;
constexpr uint8_t kDosPrintString = 0x09;
constexpr uint8_t kDosBufferedInput = 0x0A;
constexpr uint8_t kDosFlushAndInput = 0x0C;
constexpr uint8_t kDosSetVector = 0x25;
constexpr uint8_t kDosGetDate = 0x2A;
constexpr uint8_t kDosGetTime = 0x2C;
constexpr uint8_t kDosGetVector = 0x35;
constexpr uint8_t kDosWriteHandle = 0x40;
constexpr uint8_t kDosAllocate = 0x48;
constexpr uint8_t kDosExit = 0x4C;

constexpr uint8_t kDosErrorNoMemory = 0x08;
constexpr uint16_t kDosStdout = 1;
constexpr uint16_t kDosStderr = 2;

// The program ended through DOS (exit with a status).
struct ProgramExit {
  int status;
};
// The host switched the machine off.
struct PowerOff {};
// The program led the machine somewhere no PC-9801 would go.
class MachineFault : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Machine final : public Panel {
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
  FarPtr routine_address(Routine routine);
  uint16_t data_offset(const void* object, uint16_t size);
  uint16_t data_segment() const { return data_segment_; }
  uint16_t code_segment() const { return code_segment_; }
  uint16_t psp_segment() const { return psp_segment_; }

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
  static Machine* current();
  // Loads a program image: command tail into the PSP.
  void load(std::string_view command_line);
  void set_trace(TraceSink* sink) { trace_ = sink; }

  // ---- for firmware and DOS (and the machine's tests) ----
  Memory& memory() { return memory_; }
  // Port access from inside the machine: no cost, not traced.
  uint8_t port_read(uint16_t port);
  void port_write(uint16_t port, uint8_t value);
  const Memory& memory() const { return memory_; }
  DosConsole& console() { return console_; }
  // Raises a software interrupt from inside the machine (DOS raising 23h):
  // not traced as the program's.
  void raise(uint8_t vector, Regs& regs);
  void register_service(FarPtr at, Service service);
  // Lets machine time pass (interrupts keep coming).
  void spend(uint64_t ns);
  // A poll of the program (key sense, flush, clock read): the same polls
  // twice over with nothing changed in between let time skip ahead.
  void poll(uint32_t signature);
  // Something machine-visible changed.
  void changed() { ++change_count_; }
  // Waits (in machine time) for the next thing to happen.
  void idle();
  bool interrupts_enabled() const { return interrupt_flag_; }
  uint8_t pic_mask() const { return pic_mask_; }
  uint8_t pic_in_service() const { return pic_isr_; }
  uint8_t pic_requests() const { return pic_irr_; }
  uint16_t timer_count() const { return pit_[0].count; }
  uint8_t timer_mode() const { return pit_[0].mode; }
  uint64_t timer_period() const;  // ns, 0 when counter 0 never ran
  bool retrace_armed() const { return retrace_armed_; }
  void set_palette(int number, uint8_t colour);
  void set_graphics_shown(bool shown);
  void set_beeper(bool on);
  void set_beeper_count(uint16_t count);
  uint16_t default_beeper_count() const;
  // DOS type-ahead buffer, filled by key presses.
  std::deque<uint8_t>& type_ahead() { return type_ahead_; }
  bool shift_held() const;
  bool ctrl_held() const;
  // Seconds and hundredths of the DOS clock.
  DateTime clock_now() const;
  int clock_hundredths() const;
  int weekday() const;  // 0 Sunday
  // Free paragraphs of the DOS arena and where it begins.
  uint16_t arena_next() const { return arena_next_; }
  uint16_t arena_end() const { return arena_end_; }
  void set_arena_next(uint16_t seg) { arena_next_ = seg; }
  // DOS ends the program with a status: the run is over.
  [[noreturn]] void exit_program(int status);

  // ---- Panel ----
  uint64_t now() const override { return now_; }
  const uint8_t* text_chars() const override;
  const uint8_t* text_attrs() const override;
  const uint8_t* graphics_plane(int plane) const override;
  uint8_t palette(int number) const override;
  bool graphics_shown() const override { return graphics_shown_; }
  Cursor cursor() const override { return console_.cursor(); }
  uint64_t frames() const override { return frames_; }
  FrameScrolls frame_scrolls() const override { return frame_scrolls_; }
  // The graphics ROM's whole-byte scroll, for the host's next frame.
  void note_scroll(const GraphicsScroll& scroll);
  double timer_clock_hz() const override;
  bool beeper_on() const override { return beeper_on_; }
  uint16_t beeper_count() const override { return beeper_count_; }
  const Settings& settings() const override { return settings_; }
  void set_key(uint8_t code, bool held) override;
  bool key_held(uint8_t code) const override;
  void release_all_keys() override;
  void power_off() override { power_off_requested_ = true; }

 private:
  struct PitCounter {
    uint8_t mode = 3;
    uint8_t access = 3;  // 1 low only, 2 high only, 3 low then high
    bool high_next = false;
    uint8_t low_latch = 0;
    uint16_t count = 0;  // 0 = not programmed since power-on
  };

  void install_bios();
  void install_dos();
  void dispatch(uint8_t vector, Regs& regs);
  void call_routine(Routine routine);
  void ask_host(uint64_t due);
  void ring_bell();
  // Runs every device event due by now; delivers nothing.
  void run_due_events();
  // Delivers pending hardware interrupts while the rules allow.
  void deliver();
  // The seam-1 prologue: cost, due events, interrupt delivery.
  void step(uint64_t cost);
  uint64_t next_device_event() const;
  uint64_t next_tick_time() const;
  uint64_t retrace_time(uint64_t frame) const;
  void raise_irq(int level);
  void pit_write(int counter, uint8_t value);
  void pit_control(uint8_t value);
  void emit(const TraceEvent& event);
  void trace(TraceEvent::Kind kind, uint16_t a = 0, uint16_t b = 0, uint16_t value = 0);
  void check_power();

  Settings settings_;
  Memory memory_;
  DosConsole console_;
  Host* host_ = nullptr;
  TraceSink* trace_ = nullptr;

  uint64_t now_ = 0;
  uint64_t host_horizon_ = 0;  // next time the host must be asked
  bool power_off_requested_ = false;
  bool interrupt_flag_ = true;
  int delivering_depth_ = 0;

  std::unordered_map<uint32_t, Service> services_;
  std::unordered_map<uint32_t, Routine> routines_;
  std::map<Routine, FarPtr> routine_addresses_;
  std::map<const void*, uint16_t> data_objects_;
  uint16_t code_next_ = 0x0100;
  uint16_t data_next_ = 0x0100;
  uint16_t psp_segment_ = 0;
  uint16_t code_segment_ = 0;
  uint16_t data_segment_ = 0;
  uint16_t arena_next_ = 0;
  uint16_t arena_end_ = 0;

  // 8259
  uint8_t pic_mask_ = kPicPowerOnMask;
  uint8_t pic_irr_ = 0;
  uint8_t pic_isr_ = 0;
  // 8253
  PitCounter pit_[3];
  bool pit0_running_ = false;
  uint64_t tick_base_ = 0;   // when counter 0 last started
  uint64_t tick_index_ = 0;  // ticks since then already raised
  // CRT
  uint64_t frames_ = 0;
  FrameScrolls frame_scrolls_;  // since the last retrace
  bool retrace_armed_ = false;
  // beeper
  bool beeper_on_ = false;
  uint16_t beeper_count_ = 0;
  // graphics display
  uint8_t palette_[8] = {0, 1, 2, 3, 4, 5, 6, 7};
  bool graphics_shown_ = false;
  // keyboard
  std::deque<uint8_t> type_ahead_;

  // idle detection
  uint64_t change_count_ = 1;
  static constexpr size_t kPollHistory = 64;
  static constexpr size_t kPollLeast = 4;
  uint64_t poll_mark_ = 0;
  std::vector<uint32_t> polls_;
};

// Costs of the machine's services, in ns of machine time.
namespace cost {
constexpr uint64_t kPort = 1 * kNanosPerMicro;
constexpr uint64_t kMemory = 500;
constexpr uint64_t kFlag = 250;
constexpr uint64_t kInterrupt = 5 * kNanosPerMicro;  // INT and IRET
constexpr uint64_t kKeySense = 15 * kNanosPerMicro;
constexpr uint64_t kBuzzer = 10 * kNanosPerMicro;
constexpr uint64_t kDosCall = 20 * kNanosPerMicro;
constexpr uint64_t kConsoleChar = 50 * kNanosPerMicro;
constexpr uint64_t kBellOn = 100 * kNanosPerMilli;
constexpr uint64_t kBellGap = 30 * kNanosPerMilli;
constexpr uint64_t kIrqEntry = 10 * kNanosPerMicro;
}  // namespace cost

}  // namespace pc98
