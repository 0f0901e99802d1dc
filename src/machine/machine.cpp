#include "machine/machine.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "machine/firmware/lio.hpp"

namespace pc98 {

namespace {

Machine* g_current = nullptr;

constexpr uint64_t kClock1996 = 1996800;  // Hz
constexpr uint64_t kClock2457 = 2457600;
constexpr uint16_t kDefaultBeeperCount1996 = 998;
constexpr uint16_t kDefaultBeeperCount2457 = 1229;

// 400-line display: dot clock 21.0526 MHz, 848 dots by 440 lines a frame.
constexpr uint64_t kDotClock = 21052600;
constexpr uint64_t kDotsPerFrame = 848 * 440;
// The retrace occupies the last 40 of the 440 lines.
constexpr uint64_t kRetraceNanos = static_cast<uint64_t>(848ULL * 40 * kNanosPerSecond / kDotClock);

// Where the program image goes below the DOS arena.
constexpr uint16_t kDataParagraphs = 0x0400;  // 16 KiB of data
constexpr uint16_t kCodeParagraphs = 0x0100;  // 4 KiB of routine entries
constexpr uint16_t kPspParagraphs = 0x0010;
constexpr uint16_t kConventionalTop = 0xA000;
constexpr uint16_t kLowestProgram = 0x0100;
constexpr uint16_t kRoutineSpacing = 0x10;
constexpr uint16_t kPspCommandTail = 0x0080;

}  // namespace

Machine::Machine(const Settings& settings) : settings_(settings), console_(memory_) {
  memory_.clear();
  // Every vector leads to an IRET until someone claims it.
  memory_.write8(kBiosSegment, kBiosIret, kIretOpcode);
  for (int n = 0; n < 256; ++n) {
    memory_.set_vector(static_cast<uint8_t>(n), FarPtr{kBiosSegment, kBiosIret});
  }
  install_bios();
  install_dos();
  install_lio_rom(*this);
  console_.on_bell = [this] { ring_bell(); };
  console_.reset();

  pit_[1].count = default_beeper_count();
  beeper_count_ = pit_[1].count;

  uint32_t wanted = settings_.dos_free_kb * 64u;
  uint32_t most =
      kConventionalTop - kLowestProgram - kDataParagraphs - kCodeParagraphs - kPspParagraphs;
  uint16_t free_paragraphs = static_cast<uint16_t>(std::min(wanted, most));
  arena_end_ = kConventionalTop;
  arena_next_ = static_cast<uint16_t>(kConventionalTop - free_paragraphs);
  data_segment_ = static_cast<uint16_t>(arena_next_ - kDataParagraphs);
  code_segment_ = static_cast<uint16_t>(data_segment_ - kCodeParagraphs);
  psp_segment_ = static_cast<uint16_t>(code_segment_ - kPspParagraphs);
}

Machine::~Machine() {
  if (g_current == this) g_current = nullptr;
}

Machine* Machine::current() { return g_current; }

Machine::Session::Session(Machine& machine, Host& host) : previous_(g_current) {
  g_current = &machine;
  machine.host_ = &host;
  machine.host_horizon_ = host.next_event();
}

Machine::Session::~Session() { g_current = previous_; }

void Machine::load(std::string_view command_line) {
  // INT 20h at PSP:0, as DOS leaves it, and the command tail at 80h.
  memory_.write8(psp_segment_, 0, 0xCD);
  memory_.write8(psp_segment_, 1, 0x20);
  std::string tail;
  if (!command_line.empty()) {
    tail.reserve(1 + command_line.size());
    tail += ' ';
    tail += command_line;
  }
  if (tail.size() > 126) tail.resize(126);
  memory_.write8(psp_segment_, kPspCommandTail, static_cast<uint8_t>(tail.size()));
  for (size_t i = 0; i < tail.size(); ++i) {
    memory_.write8(psp_segment_, static_cast<uint16_t>(kPspCommandTail + 1 + i),
                   static_cast<uint8_t>(tail[i]));
  }
  memory_.write8(psp_segment_, static_cast<uint16_t>(kPspCommandTail + 1 + tail.size()), 0x0D);
  changed();
}

// ---------------------------------------------------------------- time

double Machine::timer_clock_hz() const {
  return settings_.timer_clock == TimerClock::k1_9968MHz ? static_cast<double>(kClock1996)
                                                         : static_cast<double>(kClock2457);
}

uint16_t Machine::default_beeper_count() const {
  return settings_.timer_clock == TimerClock::k1_9968MHz ? kDefaultBeeperCount1996
                                                         : kDefaultBeeperCount2457;
}

uint64_t Machine::timer_period() const {
  if (!pit0_running_) return 0;
  uint64_t clock = settings_.timer_clock == TimerClock::k1_9968MHz ? kClock1996 : kClock2457;
  uint64_t count = pit_[0].count == 0 ? 65536 : pit_[0].count;
  return count * kNanosPerSecond / clock;
}

uint64_t Machine::next_tick_time() const {
  if (!pit0_running_) return kNever;
  uint64_t clock = settings_.timer_clock == TimerClock::k1_9968MHz ? kClock1996 : kClock2457;
  unsigned __int128 count = pit_[0].count == 0 ? 65536 : pit_[0].count;
  unsigned __int128 t =
      (static_cast<unsigned __int128>(tick_index_) + 1) * count * kNanosPerSecond / clock;
  return tick_base_ + static_cast<uint64_t>(t);
}

uint64_t Machine::retrace_time(uint64_t frame) const {
  unsigned __int128 t =
      static_cast<unsigned __int128>(frame) * kDotsPerFrame * kNanosPerSecond / kDotClock;
  return static_cast<uint64_t>(t);
}

uint64_t Machine::next_device_event() const {
  return std::min(next_tick_time(), retrace_time(frames_ + 1));
}

void Machine::run_due_events() {
  for (;;) {
    uint64_t tick = next_tick_time();
    uint64_t retrace = retrace_time(frames_ + 1);
    if (std::min(tick, retrace) > now_) return;
    if (tick <= retrace) {
      ++tick_index_;
      raise_irq(kIrqTimer);
    } else {
      ++frames_;
      if (host_ != nullptr) host_->frame(*this);
      if (retrace_armed_) {
        retrace_armed_ = false;
        raise_irq(kIrqRetrace);
      }
    }
  }
}

void Machine::check_power() {
  if (power_off_requested_) {
    power_off_requested_ = false;
    throw PowerOff{};
  }
}

void Machine::ask_host(uint64_t due) {
  if (host_ == nullptr) {
    now_ = std::max(now_, due);
    return;
  }
  uint64_t reached = host_->advance(*this, due);
  if (reached > due) reached = due;
  now_ = std::max(now_, reached);
  host_horizon_ = host_->next_event();
  // The host has done what was due by now; it must not hold time still.
  if (host_horizon_ <= now_) host_horizon_ = now_ + 1;
  check_power();
}

// Lets machine time pass event by event, delivering the interrupts that
// come due on the way, so that a long service sees every tick.
void Machine::spend(uint64_t ns) {
  const uint64_t target = now_ + ns;
  for (;;) {
    uint64_t due = std::min(next_device_event(), host_horizon_);
    if (due > target) {
      now_ = std::max(now_, target);
      deliver();
      return;
    }
    ask_host(std::max(due, now_));
    run_due_events();
    deliver();
  }
}

void Machine::step(uint64_t cost) { spend(cost); }

// One wait for the next thing to happen: a due event, or whatever the host
// brings earlier. It ends as soon as the host acts, so that a replay that
// applies the same key at the same time resumes the program at the same
// point as the live run did.
void Machine::idle() {
  uint64_t due = std::min(next_device_event(), host_horizon_);
  if (due <= now_) due = now_ + 1;
  ask_host(due);
  run_due_events();
  deliver();
}

// The program is waiting when it has polled the same way twice over with
// nothing changed: the polls since the last change are one sequence
// repeated. A loop that polls several times per pass (a flush at its head,
// another further on) thus runs one whole pass before time skips.
void Machine::poll(uint32_t signature) {
  if (change_count_ != poll_mark_) {
    poll_mark_ = change_count_;
    polls_.clear();
  }
  if (polls_.size() == kPollHistory) polls_.clear();
  polls_.push_back(signature);
  // At least two polls each way round: a step that reads the same key group
  // twice in a row (to see a key change between the reads) is not waiting.
  const size_t n = polls_.size();
  if (n < kPollLeast || n % 2 != 0 ||
      !std::equal(polls_.begin(), polls_.begin() + n / 2, polls_.begin() + n / 2)) {
    return;
  }
  idle();
  polls_.clear();
}

// ---------------------------------------------------------- interrupts

void Machine::raise_irq(int level) {
  uint8_t bit = static_cast<uint8_t>(1u << level);
  if ((pic_irr_ & bit) == 0) {
    pic_irr_ |= bit;
    changed();
  }
}

void Machine::deliver() {
  while (interrupt_flag_) {
    uint8_t pending = static_cast<uint8_t>(pic_irr_ & ~pic_mask_);
    if (pending == 0) return;
    int level = 0;
    while ((pending & (1u << level)) == 0) ++level;
    // A level in service blocks itself and every level of lower priority.
    if ((pic_isr_ & ((2u << level) - 1)) != 0) return;
    pic_irr_ = static_cast<uint8_t>(pic_irr_ & ~(1u << level));
    pic_isr_ = static_cast<uint8_t>(pic_isr_ | (1u << level));
    changed();
    trace(TraceEvent::Kind::Irq, static_cast<uint16_t>(level));
    interrupt_flag_ = false;
    spend(cost::kIrqEntry);
    Regs regs;
    dispatch(static_cast<uint8_t>(kIrqVectorBase + level), regs);
    interrupt_flag_ = true;
  }
}

void Machine::register_service(FarPtr at, Service service) {
  services_[Memory::linear(at)] = std::move(service);
}

void Machine::call_routine(Routine routine) {
  bool was = interrupt_flag_;
  interrupt_flag_ = false;
  routine();
  interrupt_flag_ = was;
}

void Machine::dispatch(uint8_t vector, Regs& regs) {
  FarPtr where = memory_.vector(vector);
  uint32_t linear = Memory::linear(where);
  if (auto s = services_.find(linear); s != services_.end()) {
    s->second(*this, regs);
    return;
  }
  if (auto r = routines_.find(linear); r != routines_.end()) {
    call_routine(r->second);
    return;
  }
  if (memory_.read8(where.seg, where.off) == kIretOpcode) return;
  char msg[160];
  std::snprintf(msg, sizeof msg,
                "machine fault: interrupt %02Xh leads to %04X:%04X, where there is no code", vector,
                where.seg, where.off);
  throw MachineFault(msg);
}

void Machine::raise(uint8_t vector, Regs& regs) { dispatch(vector, regs); }

void Machine::program_interrupt(uint8_t vector, Regs& regs) {
  if (trace_ != nullptr) {
    TraceEvent e;
    e.time = now_;
    e.kind = TraceEvent::Kind::Int;
    e.a = vector;
    e.regs = regs;
    trace_->trace(e);
  }
  step(cost::kInterrupt);
  dispatch(vector, regs);
}

void Machine::cli() {
  step(cost::kFlag);
  trace(TraceEvent::Kind::Cli);
  interrupt_flag_ = false;
}

void Machine::sti() {
  trace(TraceEvent::Kind::Sti);
  interrupt_flag_ = true;
  step(cost::kFlag);
}

// --------------------------------------------------------------- trace

void Machine::emit(const TraceEvent& event) {
  if (trace_ != nullptr) trace_->trace(event);
}

void Machine::trace(TraceEvent::Kind kind, uint16_t a, uint16_t b, uint16_t value) {
  if (trace_ == nullptr) return;
  TraceEvent e;
  e.time = now_;
  e.kind = kind;
  e.a = a;
  e.b = b;
  e.value = value;
  trace_->trace(e);
}

// -------------------------------------------------------- memory, code

uint8_t Machine::peek8(uint16_t seg, uint16_t off) {
  step(cost::kMemory);
  return memory_.read8(seg, off);
}

uint16_t Machine::peek16(uint16_t seg, uint16_t off) {
  step(cost::kMemory);
  return memory_.read16(seg, off);
}

void Machine::poke8(uint16_t seg, uint16_t off, uint8_t value) {
  step(cost::kMemory);
  trace(TraceEvent::Kind::WriteByte, seg, off, value);
  if (memory_.write8(seg, off, value)) changed();
}

void Machine::poke16(uint16_t seg, uint16_t off, uint16_t value) {
  step(cost::kMemory);
  trace(TraceEvent::Kind::WriteWord, seg, off, value);
  if (memory_.write16(seg, off, value)) changed();
}

FarPtr Machine::routine_address(Routine routine) {
  if (auto it = routine_addresses_.find(routine); it != routine_addresses_.end()) {
    return it->second;
  }
  if (code_next_ >= kCodeParagraphs * 16) {
    throw MachineFault("machine fault: the program's code segment is full");
  }
  FarPtr at{code_segment_, code_next_};
  code_next_ = static_cast<uint16_t>(code_next_ + kRoutineSpacing);
  routine_addresses_[routine] = at;
  routines_[Memory::linear(at)] = routine;
  return at;
}

uint16_t Machine::data_offset(const void* object, uint16_t size) {
  if (auto it = data_objects_.find(object); it != data_objects_.end()) return it->second;
  uint32_t end = static_cast<uint32_t>(data_next_) + size;
  if (end > kDataParagraphs * 16u) {
    throw MachineFault("machine fault: the program's data segment is full");
  }
  uint16_t off = data_next_;
  std::memcpy(memory_.at(data_segment_, off), object, size);
  data_next_ = static_cast<uint16_t>((end + 1) & ~1u);
  data_objects_[object] = off;
  changed();
  return off;
}

// --------------------------------------------------------------- ports

uint8_t Machine::in(uint16_t port) {
  step(cost::kPort);
  uint8_t value = port_read(port);
  trace(TraceEvent::Kind::In, port, 0, value);
  return value;
}

void Machine::out(uint16_t port, uint8_t value) {
  step(cost::kPort);
  trace(TraceEvent::Kind::Out, port, 0, value);
  port_write(port, value);
  // An unmask or an end of interrupt lets a waiting request in at once, as
  // the processor takes it right after the OUT.
  deliver();
}

uint8_t Machine::port_read(uint16_t port) {
  uint8_t value = 0xFF;
  switch (port) {
    case kPortPicCommand:
      value = pic_irr_;
      break;
    case kPortPicMask:
      value = pic_mask_;
      break;
    case kPortSystem:
      value = static_cast<uint8_t>(
          (settings_.system_port_bits & ~kSystemClockBit) |
          (settings_.timer_clock == TimerClock::k1_9968MHz ? kSystemClockBit : 0x00));
      break;
    case kPortSystemPortC:
      value = beeper_on_ ? 0x00 : 0x08;
      break;
    case kPortCrtStatus: {
      uint64_t last = retrace_time(frames_);
      value = (frames_ > 0 && now_ - last < kRetraceNanos) ? 0x20 : 0x00;
      break;
    }
    case kPortPalette37:
      value = static_cast<uint8_t>(palette_[3] << 4 | palette_[7]);
      break;
    case kPortPalette15:
      value = static_cast<uint8_t>(palette_[1] << 4 | palette_[5]);
      break;
    case kPortPalette26:
      value = static_cast<uint8_t>(palette_[2] << 4 | palette_[6]);
      break;
    case kPortPalette04:
      value = static_cast<uint8_t>(palette_[0] << 4 | palette_[4]);
      break;
    default:
      break;
  }
  return value;
}

void Machine::port_write(uint16_t port, uint8_t value) {
  switch (port) {
    case kPortPicCommand:
      if (value == kPicEoi && pic_isr_ != 0) {
        int level = 0;
        while ((pic_isr_ & (1u << level)) == 0) ++level;
        pic_isr_ = static_cast<uint8_t>(pic_isr_ & ~(1u << level));
        changed();
      }
      break;
    case kPortPicMask:
      if (pic_mask_ != value) {
        pic_mask_ = value;
        changed();
      }
      break;
    case kPortSystemControl:
      // Bit set/reset of port C; bit 3 inhibits the buzzer.
      if ((value & 0x80) == 0 && ((value >> 1) & 7) == 3) set_beeper((value & 1) == 0);
      break;
    case kPortRetraceArm:
      if (!retrace_armed_) {
        retrace_armed_ = true;
        changed();
      }
      break;
    case kPortPitCounter0:
    case kPortPitCounter0Alias:
      pit_write(0, value);
      break;
    case kPortPitCounter1:
    case kPortBeeperCount:
      pit_write(1, value);
      break;
    case kPortPitCounter2:
    case kPortPitCounter2Alias:
      pit_write(2, value);
      break;
    case kPortPitControl:
    case kPortPitControlAlias:
      pit_control(value);
      break;
    case kPortPalette37:
      set_palette(3, static_cast<uint8_t>(value >> 4));
      set_palette(7, value);
      break;
    case kPortPalette15:
      set_palette(1, static_cast<uint8_t>(value >> 4));
      set_palette(5, value);
      break;
    case kPortPalette26:
      set_palette(2, static_cast<uint8_t>(value >> 4));
      set_palette(6, value);
      break;
    case kPortPalette04:
      set_palette(0, static_cast<uint8_t>(value >> 4));
      set_palette(4, value);
      break;
    default:
      break;
  }
}

void Machine::pit_control(uint8_t value) {
  int counter = value >> 6;
  if (counter == 3) return;  // read-back: nothing to latch for anyone here
  int access = (value >> 4) & 3;
  if (access == 0) return;  // counter latch
  PitCounter& c = pit_[counter];
  c.access = static_cast<uint8_t>(access);
  c.mode = static_cast<uint8_t>((value >> 1) & 7);
  c.high_next = false;
  if (counter == 0) {
    // A control word stops counter 0 until its new count is loaded.
    if (pit0_running_) changed();
    pit0_running_ = false;
  }
}

void Machine::pit_write(int counter, uint8_t value) {
  PitCounter& c = pit_[counter];
  uint16_t count = 0;
  switch (c.access) {
    case 1:
      count = value;
      break;
    case 2:
      count = static_cast<uint16_t>(value << 8);
      break;
    default:
      if (!c.high_next) {
        c.low_latch = value;
        c.high_next = true;
        return;
      }
      c.high_next = false;
      count = word(value, c.low_latch);
      break;
  }
  bool same = c.count == count;
  c.count = count;
  if (counter == 0) {
    if (!pit0_running_ || !same) {
      pit0_running_ = true;
      tick_base_ = now_;
      tick_index_ = 0;
      changed();
    }
  } else if (counter == 1) {
    set_beeper_count(count);
  }
}

// ------------------------------------------------------ display, sound

const uint8_t* Machine::text_chars() const { return memory_.at(kTextVramSegment, 0); }
const uint8_t* Machine::text_attrs() const { return memory_.at(kTextAttrSegment, 0); }
const uint8_t* Machine::graphics_plane(int plane) const {
  return memory_.at(kPlaneSegments[static_cast<size_t>(plane & 3)], 0);
}
uint8_t Machine::palette(int number) const { return palette_[number & 7]; }

void Machine::set_palette(int number, uint8_t colour) {
  colour &= 7;
  if (palette_[number & 7] != colour) {
    palette_[number & 7] = colour;
    changed();
  }
}

void Machine::set_graphics_shown(bool shown) {
  if (graphics_shown_ != shown) {
    graphics_shown_ = shown;
    changed();
  }
}

void Machine::set_beeper(bool on) {
  if (beeper_on_ == on) return;
  beeper_on_ = on;
  changed();
  if (host_ != nullptr) host_->beeper(now_, beeper_on_, beeper_count_);
}

void Machine::set_beeper_count(uint16_t count) {
  pit_[1].count = count;
  if (beeper_count_ == count) return;
  beeper_count_ = count;
  changed();
  if (host_ != nullptr) host_->beeper(now_, beeper_on_, beeper_count_);
}

void Machine::ring_bell() {
  // The bell borrows the beeper at its default pitch; the call waits for it,
  // with a short gap after, so that bells in a row are heard one by one.
  set_beeper_count(default_beeper_count());
  set_beeper(true);
  spend(cost::kBellOn);
  set_beeper(false);
  spend(cost::kBellGap);
}

// ------------------------------------------------------------ keyboard

namespace {

constexpr uint8_t kKeyShift = 0x70;
constexpr uint8_t kKeyCtrl = 0x74;
constexpr size_t kTypeAheadSize = 16;

// Unshifted and shifted characters of the keys that have one; 0 for none.
struct KeyChars {
  char plain, shifted;
};
constexpr KeyChars kKeyChars[0x38] = {
    {0x1B, 0x1B}, {'1', '!'},   {'2', '"'}, {'3', '#'}, {'4', '$'}, {'5', '%'}, {'6', '&'},
    {'7', '\''},  {'8', '('},   {'9', ')'}, {'0', 0},   {'-', '='}, {'^', '`'}, {'\\', '|'},
    {0x08, 0x08}, {0x09, 0x09}, {'q', 'Q'}, {'w', 'W'}, {'e', 'E'}, {'r', 'R'}, {'t', 'T'},
    {'y', 'Y'},   {'u', 'U'},   {'i', 'I'}, {'o', 'O'}, {'p', 'P'}, {'@', '~'}, {'[', '{'},
    {0x0D, 0x0D}, {'a', 'A'},   {'s', 'S'}, {'d', 'D'}, {'f', 'F'}, {'g', 'G'}, {'h', 'H'},
    {'j', 'J'},   {'k', 'K'},   {'l', 'L'}, {';', '+'}, {':', '*'}, {']', '}'}, {'z', 'Z'},
    {'x', 'X'},   {'c', 'C'},   {'v', 'V'}, {'b', 'B'}, {'n', 'N'}, {'m', 'M'}, {',', '<'},
    {'.', '>'},   {'/', '?'},   {0, '_'},   {' ', ' '}, {0, 0},     {0, 0},     {0, 0},
};

}  // namespace

bool Machine::key_held(uint8_t code) const {
  if (code >= kKeyGroups * 8) return false;
  uint8_t state =
      memory_.read8(kBiosDataSegment, static_cast<uint16_t>(kKeyStateTable + (code >> 3)));
  return (state >> (code & 7)) & 1;
}

bool Machine::shift_held() const { return key_held(kKeyShift); }
bool Machine::ctrl_held() const { return key_held(kKeyCtrl); }

void Machine::set_key(uint8_t code, bool held) {
  if (code >= kKeyGroups * 8) return;
  uint16_t at = static_cast<uint16_t>(kKeyStateTable + (code >> 3));
  uint8_t state = memory_.read8(kBiosDataSegment, at);
  uint8_t bit = static_cast<uint8_t>(1u << (code & 7));
  uint8_t next = held ? static_cast<uint8_t>(state | bit) : static_cast<uint8_t>(state & ~bit);
  if (next == state) return;
  memory_.write8(kBiosDataSegment, at, next);
  changed();
  if (!held || code >= 0x38) return;
  // The keyboard BIOS puts what a press types into the type-ahead buffer.
  char ch = shift_held() ? kKeyChars[code].shifted : kKeyChars[code].plain;
  if (ch == 0) return;
  uint8_t c = static_cast<uint8_t>(ch);
  if (ctrl_held() && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '@' || c == '[' ||
                      c == '\\' || c == ']' || c == '^' || c == '_')) {
    c &= 0x1F;
  }
  if (type_ahead_.size() < kTypeAheadSize) type_ahead_.push_back(c);
}

void Machine::release_all_keys() {
  for (int g = 0; g < kKeyGroups; ++g) {
    uint16_t at = static_cast<uint16_t>(kKeyStateTable + g);
    if (memory_.write8(kBiosDataSegment, at, 0)) changed();
  }
}

// -------------------------------------------------------------- clock

namespace {

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
int64_t days_from_civil(int64_t y, int64_t m, int64_t d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void civil_from_days(int64_t z, int& y, int& m, int& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

}  // namespace

DateTime Machine::clock_now() const {
  const DateTime& s = settings_.start;
  int64_t t = days_from_civil(s.year, s.month, s.day) * 86400 + s.hour * 3600 + s.minute * 60 +
              s.second + static_cast<int64_t>(now_ / kNanosPerSecond);
  int64_t days = t >= 0 ? t / 86400 : (t - 86399) / 86400;
  int64_t secs = t - days * 86400;
  DateTime out;
  civil_from_days(days, out.year, out.month, out.day);
  out.hour = static_cast<int>(secs / 3600);
  out.minute = static_cast<int>(secs / 60 % 60);
  out.second = static_cast<int>(secs % 60);
  return out;
}

int Machine::clock_hundredths() const {
  return static_cast<int>(now_ % kNanosPerSecond / (kNanosPerSecond / 100));
}

int Machine::weekday() const {
  DateTime d = clock_now();
  int64_t days = days_from_civil(d.year, d.month, d.day);
  return static_cast<int>(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday
}

// ------------------------------------------------------------ Computer

Computer::Computer(const Settings& settings) : machine_(std::make_unique<Machine>(settings)) {}
Computer::~Computer() = default;
void Computer::set_trace(TraceSink* sink) { machine_->set_trace(sink); }
Panel& Computer::panel() { return *machine_; }
Machine& Computer::machine() { return *machine_; }

RunResult Computer::run(Host& host, ProgramEntry entry, std::string_view command_line) {
  RunResult result;
  Machine::Session session(*machine_, host);
  machine_->load(command_line);
  try {
    entry();
    result.end = RunResult::End::Exit;  // a program that simply returns ends with 0
    result.status = 0;
  } catch (const ProgramExit& e) {
    result.end = RunResult::End::Exit;
    result.status = e.status;
  } catch (const PowerOff&) {
    result.end = RunResult::End::PowerOff;
  } catch (const MachineFault& e) {
    result.end = RunResult::End::Fault;
    result.fault = e.what();
  }
  return result;
}

}  // namespace pc98
