// The machine put together: power-on, the program's session, what the host
// sees and hears, and the Computer that runs a program from start to end.
// Machine time and idling are in time.cpp, interrupts and the program's
// seam-1 calls in dispatch.cpp, the I/O port map in ports.cpp.
#include "machine/machine.hpp"

#include "machine/firmware/lio.hpp"
#include "machine/internal.hpp"

namespace pc98 {

Machine::Machine(const Settings& settings)
    : settings_(settings),
      console_(memory_),
      pit_(settings.timer_clock),
      beeper_(settings.timer_clock),
      system_port_(settings),
      keyboard_(memory_),
      clock_(settings.start),
      arena_(settings.dos_free_kb),
      loader_(memory_, arena_) {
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
  pit_.set_count(1, beeper_.default_count());
}

Machine::~Machine() {
  if (current_ == this) current_ = nullptr;
}

Machine::Session::Session(Machine& machine, Host& host) : previous_(current_) {
  current_ = &machine;
  machine.host_ = &host;
  machine.host_horizon_ = host.next_event();
}

Machine::Session::~Session() { current_ = previous_; }

void Machine::load(std::string_view command_line) {
  loader_.load(command_line);
  changed();
}

uint16_t Machine::data_offset(const void* object, uint16_t size) {
  bool copied = false;
  const uint16_t off = loader_.data_offset(object, size, copied);
  if (copied) changed();
  return off;
}

std::optional<uint16_t> Machine::allocate(uint16_t paragraphs) {
  auto block = arena_.allocate(paragraphs);
  if (block) changed();
  return block;
}

void Machine::note_scroll(const GraphicsScroll& scroll) {
  FrameScrolls& kept = frame_scrolls_;
  if (kept.count < FrameScrolls::kMax) kept.scroll[kept.count] = scroll;
  if (kept.count <= FrameScrolls::kMax) ++kept.count;
}

void Machine::register_service(FarPtr at, Service service) {
  const uint32_t linear = Memory::linear(at);
  services_[linear] = std::move(service);
  // What a vector to this address led to before, the service now replaces
  // (at power-on, before any interrupt, nothing is kept yet).
  if (!destinations_kept_) return;
  for (Destination& known : destinations_) {
    if (known.linear == linear) known = Destination{};
  }
}

// ------------------------------------------------------ display, sound

double Machine::timer_clock_hz() const {
  return static_cast<double>(pc98::timer_clock_hz(settings_.timer_clock));
}

const uint8_t* Machine::text_chars() const { return memory_.at(kTextVramSegment, 0); }
const uint8_t* Machine::text_attrs() const { return memory_.at(kTextAttrSegment, 0); }
const uint8_t* Machine::graphics_plane(int plane) const {
  return memory_.at(kPlaneSegments[static_cast<size_t>(plane & 3)], 0);
}

Screen Machine::screen() const { return screen_of(*this); }

void Machine::set_palette(int number, uint8_t colour) {
  if (display_.set_palette(number, colour)) changed();
}

void Machine::set_graphics_shown(bool shown) {
  if (display_.set_shown(shown)) changed();
}

void Machine::tell_host_beeper() {
  changed();
  if (host_ != nullptr) host_->beeper(now_, beeper_.on(), beeper_.count());
}

void Machine::set_beeper(bool on) {
  if (beeper_.set_on(on)) tell_host_beeper();
}

void Machine::set_beeper_count(uint16_t count) {
  pit_.set_count(1, count);
  if (beeper_.set_count(count)) tell_host_beeper();
}

void Machine::ring_bell() {
  // The bell borrows the beeper at its default pitch; the call waits for it,
  // with a short gap after, so that bells in a row are heard one by one.
  set_beeper_count(beeper_.default_count());
  set_beeper(true);
  spend(cost::kBellOn);
  set_beeper(false);
  spend(cost::kBellGap);
}

// ------------------------------------------------------------ keyboard

void Machine::set_key(uint8_t code, bool held) {
  if (keyboard_.set_key(code, held)) changed();
}

void Machine::release_all_keys() {
  if (keyboard_.release_all()) changed();
}

// ------------------------------------------------------------ Computer

Computer::Computer(const Settings& settings) : machine_(std::make_unique<Machine>(settings)) {}
Computer::~Computer() = default;
void Computer::set_trace(TraceSink* sink) { machine_->set_trace(sink); }
Panel& Computer::panel() { return *machine_; }

// The Computer owns nothing but its Machine, whose panel it hands out.
Machine& machine_of(Computer& computer) { return static_cast<Machine&>(computer.panel()); }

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
