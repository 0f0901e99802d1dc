// MS-DOS: the INT 21h functions a program of this kind uses, INT 29h fast
// console output, INT 20h, and DOS's own Ctrl-C handler behind INT 23h.
#include "machine/internal.hpp"

namespace pc98 {

namespace {

// Addresses under which install_dos() registers the services; the vectors point at them, and
// dispatch() finds a service by its address.
constexpr FarPtr kDosEntry{kDosSegment, 0x0100};
constexpr FarPtr kFastPutcEntry{kDosSegment, 0x0110};
constexpr FarPtr kBreakEntry{kDosSegment, 0x0120};
constexpr FarPtr kTerminateEntry{kDosSegment, 0x0130};
constexpr uint8_t kIntDosTerminate = 0x20;

constexpr uint8_t kCtrlC = 0x03;
constexpr uint8_t kBackspace = 0x08;
constexpr uint8_t kCarriageReturn = 0x0D;
constexpr uint8_t kBell = 0x07;
constexpr uint8_t kDollar = '$';
constexpr uint8_t kDirectInput = 0xFF;

constexpr uint8_t kDosCharInputEcho = 0x01;
constexpr uint8_t kDosCharInputRaw = 0x07;
constexpr uint8_t kDosVersion = 0x30;
constexpr uint16_t kDosVersion330 = 0x1E03;  // AL = 3, AH = 30
constexpr uint16_t kDosErrorInvalidFunction = 0x01;
constexpr uint16_t kDosErrorAccessDenied = 0x05;
constexpr uint16_t kDosErrorInvalidHandle = 0x06;

constexpr uint32_t kPollDirectInput = 0x21060000;
constexpr uint32_t kPollFlush = 0x210C0000;
constexpr uint32_t kPollDate = 0x212A0000;
constexpr uint32_t kPollTime = 0x212C0000;

// The path all console output here takes, so that each character costs machine time and marks a
// change.
void console_out(Machine& m, uint8_t c) {
  m.spend(cost::kConsoleChar);
  m.console().put(c);
  m.changed();
}

void console_text(Machine& m, const char* text) {
  for (; *text != 0; ++text) console_out(m, static_cast<uint8_t>(*text));
}

// Takes the next typed character, waiting in machine time until there is
// one. Ctrl-C, where DOS checks for it, echoes ^C and goes to INT 23h; when
// that handler returns, the wait carries on.
uint8_t read_char(Machine& m, bool check_break) {
  for (;;) {
    auto& buffer = m.keyboard().type_ahead();
    if (!buffer.empty()) {
      uint8_t c = buffer.front();
      // Taken out before INT 23h is raised, so a handler that returns doesn't meet the same Ctrl-C
      // again. The default handler doesn't return: it leaves through the exception in
      // exit_program().
      buffer.pop_front();
      m.changed();
      if (check_break && c == kCtrlC) {
        console_text(m, "^C\r\n");
        Regs r;
        m.raise(kIntDosBreak, r);
        continue;
      }
      return c;
    }
    m.idle();
  }
}

void flush_type_ahead(Machine& m) {
  if (!m.keyboard().type_ahead().empty()) {
    m.keyboard().type_ahead().clear();
    m.changed();
  }
}

// Reads a line into the record at DS:DX: byte 0 is the capacity, byte 1 receives the count, and
// the text starts at byte 2. The capacity includes the carriage return but the count does not.
void buffered_input(Machine& m, Regs& r) {
  const uint16_t seg = r.ds;
  const uint16_t rec = r.dx;
  Memory& mem = m.memory();
  const uint8_t capacity = mem.read8(seg, rec);
  uint8_t n = 0;
  auto store = [&](uint8_t at, uint8_t value) {
    if (mem.write8(seg, static_cast<uint16_t>(rec + 2 + at), value)) m.changed();
  };
  // There is no room even for the carriage return, so the call returns at once without waiting for
  // a key.
  if (capacity == 0) {
    if (mem.write8(seg, static_cast<uint16_t>(rec + 1), 0)) m.changed();
    return;
  }
  for (;;) {
    uint8_t c = read_char(m, true);
    if (c == kCarriageReturn) {
      store(n, kCarriageReturn);
      console_out(m, kCarriageReturn);
      break;
    }
    if (c == kBackspace) {
      // Only the count steps back; the next character overwrites the stored byte. The echo moves
      // left, blanks the cell and moves left again.
      if (n > 0) {
        --n;
        console_text(m, "\b \b");
      }
      continue;
    }
    // Keeps one place for the carriage return: with capacity 4, three characters are stored and a
    // fourth only sounds the bell.
    if (n + 1 < capacity) {
      store(n, c);
      ++n;
      console_out(m, c);
    } else {
      console_out(m, kBell);
    }
  }
  if (mem.write8(seg, static_cast<uint16_t>(rec + 1), n)) m.changed();
}

void write_handle(Machine& m, Regs& r) {
  if (r.bx != kDosStdout && r.bx != kDosStderr) {
    r.carry = true;
    // Handle 0 exists but can't be written, so it gets a different error from handles that are not
    // known here.
    r.ax = r.bx == 0 ? kDosErrorAccessDenied : kDosErrorInvalidHandle;
    return;
  }
  for (uint16_t i = 0; i < r.cx; ++i) {
    // The offset wraps at 64 KiB and so stays within the segment.
    console_out(m, m.memory().read8(r.ds, static_cast<uint16_t>(r.dx + i)));
  }
  r.ax = r.cx;
  r.carry = false;
}

void character_input(Machine& m, Regs& r, uint8_t function) {
  // The raw function skips the break check and returns Ctrl-C as an ordinary 03h.
  uint8_t c = read_char(m, function != kDosCharInputRaw);
  if (function == kDosCharInputEcho) console_out(m, c);
  r.ax = word(hi(r.ax), c);
}

void dos(Machine& m, Regs& r);

// The input functions, shared by direct calls and by the flush function, which names one of them
// in AL.
void run_function(Machine& m, Regs& r, uint8_t function) {
  switch (function) {
    case kDosCharInputEcho:
    case kDosCharInputRaw:
    case kDosInputNoEcho:
      character_input(m, r, function);
      break;
    case kDosDirectConsoleIo:
      // DL = FFh asks for input, any other value is a character to print. Input doesn't wait: with
      // nothing typed, AL is 0.
      if (lo(r.dx) == kDirectInput) {
        auto& buffer = m.keyboard().type_ahead();
        if (buffer.empty()) {
          r.ax = word(hi(r.ax), 0);
          m.poll(kPollDirectInput);
        } else {
          r.ax = word(hi(r.ax), buffer.front());
          buffer.pop_front();
          m.changed();
        }
      } else {
        console_out(m, lo(r.dx));
      }
      break;
    case kDosBufferedInput:
      buffered_input(m, r);
      break;
    default:
      break;
  }
}

void dos(Machine& m, Regs& r) {
  m.spend(cost::kDosCall);
  const uint8_t function = hi(r.ax);
  switch (function) {
    case kDosConsoleOutput:
      console_out(m, lo(r.dx));
      break;
    case kDosCharInputEcho:
    case kDosDirectConsoleIo:
    case kDosCharInputRaw:
    case kDosInputNoEcho:
    case kDosBufferedInput:
      run_function(m, r, function);
      break;
    case kDosPrintString: {
      // The string ends at "$"; a string without one stops at the end of
      // its segment rather than running through memory for ever.
      uint16_t off = r.dx;
      for (uint32_t i = 0; i < 0x10000; ++i, ++off) {
        uint8_t c = m.memory().read8(r.ds, off);
        if (c == kDollar) break;
        console_out(m, c);
      }
      break;
    }
    case kDosFlushAndInput: {
      // Noted before the flush, which always leaves the buffer empty. The call counts as a poll
      // only if there was nothing to discard and no input function follows.
      bool had = !m.keyboard().type_ahead().empty();
      flush_type_ahead(m);
      const uint8_t then = lo(r.ax);
      if (then == kDosCharInputEcho || then == kDosDirectConsoleIo || then == kDosCharInputRaw ||
          then == kDosInputNoEcho || then == kDosBufferedInput) {
        run_function(m, r, then);
      } else if (!had) {
        m.poll(kPollFlush);
      }
      break;
    }
    case kDosSetVector:
      // Setting a vector to the value it already has is not counted as a change.
      if (m.memory().vector(lo(r.ax)) != FarPtr{r.ds, r.dx}) {
        m.memory().set_vector(lo(r.ax), FarPtr{r.ds, r.dx});
        m.changed();
      }
      break;
    case kDosGetVector: {
      FarPtr v = m.memory().vector(lo(r.ax));
      r.es = v.seg;
      r.bx = v.off;
      break;
    }
    case kDosGetDate: {
      const DateTime d = m.clock().at(m.now());
      r.cx = static_cast<uint16_t>(d.year);
      // DH is the month and DL the day: 15 March gives 030Fh.
      r.dx = word(static_cast<uint8_t>(d.month), static_cast<uint8_t>(d.day));
      r.ax = word(hi(r.ax), static_cast<uint8_t>(m.clock().weekday(m.now())));
      m.poll(kPollDate);
      break;
    }
    case kDosGetTime: {
      const DateTime d = m.clock().at(m.now());
      r.cx = word(static_cast<uint8_t>(d.hour), static_cast<uint8_t>(d.minute));
      r.dx =
          word(static_cast<uint8_t>(d.second), static_cast<uint8_t>(DosClock::hundredths(m.now())));
      m.poll(kPollTime);
      break;
    }
    case kDosVersion:
      r.ax = kDosVersion330;
      break;
    case kDosWriteHandle:
      write_handle(m, r);
      break;
    case kDosAllocate:
      if (auto block = m.allocate(r.bx)) {
        r.carry = false;
        r.ax = *block;
      } else {
        r.carry = true;
        r.ax = kDosErrorNoMemory;
        // A failed request tells in BX how many paragraphs are still free, so the program can ask
        // again for that many.
        r.bx = m.arena().available();
      }
      break;
    case kDosExit:
      m.exit_program(lo(r.ax));
      break;
    default:
      r.carry = true;
      r.ax = kDosErrorInvalidFunction;
      break;
  }
}

}  // namespace

// Doesn't return: the exception unwinds through the service and the program's own calls, so the
// exit has to be traced before it.
void Machine::exit_program(int status) {
  trace(TraceEvent::Kind::Exit, static_cast<uint16_t>(status));
  throw ProgramExit{status};
}

// The services stay registered when a program takes over a vector, so an address it read earlier
// with the get-vector function can be put back, or called, and still leads here.
void Machine::install_dos() {
  register_service(kDosEntry, dos);
  register_service(kFastPutcEntry, [](Machine& m, Regs& r) {
    m.spend(cost::kDosCall);
    console_out(m, lo(r.ax));
  });
  // Without a handler of the program's, Ctrl-C ends the program.
  register_service(kBreakEntry, [](Machine& m, Regs&) { m.exit_program(0); });
  register_service(kTerminateEntry, [](Machine& m, Regs&) { m.exit_program(0); });
  memory_.set_vector(kIntDos, kDosEntry);
  memory_.set_vector(kIntDosFastPutc, kFastPutcEntry);
  memory_.set_vector(kIntDosBreak, kBreakEntry);
  memory_.set_vector(kIntDosTerminate, kTerminateEntry);
}

}  // namespace pc98
