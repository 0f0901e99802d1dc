// Fuzz target: the machine's software interrupt services with any registers.
//
// A fresh machine per input, as a program would find it after loading, with
// the graphics ROM's vectors pointed at the entries of its table the way the
// program's start-up does. The input is a run of 17-byte records; byte 0 of
// a record says what it is:
//   bits 7..5 = 0..3  raise a service: bits 4..0 pick the vector from
//                     kVectors, bit 5 is the carry flag on entry, bit 6 lets
//                     DS and ES point anywhere (else they stay below 9000h,
//                     see below); bytes 1..16 are AX BX CX DX SI DI DS ES,
//                     low byte first
//            4, 5     type: bytes 1..16 go to the keyboard one by one while
//                     DOS waits for a key (bit 7 set: key code to press or
//                     release in the key matrix, else a character)
//            6        ports: eight (port, value) pairs through seam 1, the
//                     port picked from kPorts, so that timer and retrace
//                     interrupts come during the services
//            7        poke: 12 bytes at the segment:offset of bytes 1..4,
//                     for parameter blocks, strings and input records
//
// Ending the program (DOS 4Ch, INT 20h, Ctrl-C without a handler), a machine
// fault and the power-off that ends a wait after kBudget of machine time are
// all fine ways for an input to end. What is checked:
//   - ASan and UBSan: no host memory outside the machine is touched;
//   - with DS and ES below 9000h no buffer a caller hands over reaches A000h,
//     so a service then changes nothing at and above A0000h but text VRAM's
//     cells and attributes and the four graphics planes;
//   - the cursor stays on the screen, and DOS never hands out memory past
//     the end of its arena;
//   - a graphics ROM service answers AH = 0 or 5.
#include <array>
#include <cstring>
#include <deque>
#include <memory>
#include <vector>

#include "fuzz/fuzz_check.hpp"
#include "machine/firmware/lio.hpp"
#include "machine/internal.hpp"

namespace {

using pc98::FarPtr;
using pc98::Machine;
using pc98::Memory;
using pc98::Regs;

constexpr size_t kRecord = 17;
constexpr uint64_t kBudget = 2 * pc98::kNanosPerSecond;
// Every segment below this one has all its 64 KiB below A0000h.
constexpr uint16_t kConfinedSegments = 0x9000;
constexpr uint32_t kUpperStart = 0xA0000;

constexpr uint8_t kIntTerminate = 0x20;

constexpr std::array<uint8_t, 24> kVectors = {
    pc98::kIntKeyboardBios, pc98::kIntDos,      pc98::kIntDosFastPutc, pc98::kLioGinit,
    pc98::kLioGscreen,      pc98::kLioGview,    pc98::kLioGcolor1,     pc98::kLioGcolor2,
    pc98::kLioGcls,         pc98::kLioGpset,    pc98::kLioGline,       pc98::kLioGcircle,
    pc98::kLioGpaint1,      pc98::kLioGpaint2,  pc98::kLioGget,        pc98::kLioGput1,
    pc98::kLioGput2,        pc98::kLioGroll,    pc98::kLioGpoint2,     pc98::kLioGcopy,
    kIntTerminate,          pc98::kIntDosBreak, pc98::kIrqVectorBase,  pc98::kIrqVectorBase + 2};

constexpr std::array<uint16_t, 16> kPorts = {
    pc98::kPortPicCommand,       pc98::kPortPicMask,     pc98::kPortSystemControl,
    pc98::kPortRetraceArm,       pc98::kPortPitCounter0, pc98::kPortPitCounter1,
    pc98::kPortPitControl,       pc98::kPortBeeperCount, pc98::kPortPitControlAlias,
    pc98::kPortPitCounter0Alias, pc98::kPortPalette37,   pc98::kPortPalette15,
    pc98::kPortPalette26,        pc98::kPortPalette04,   pc98::kPortSystem,
    pc98::kPortCrtStatus};

bool is_lio(uint8_t vector) {
  return (vector >= pc98::kLioGinit && vector <= pc98::kLioGpoint2) || vector == pc98::kLioGcopy;
}

uint16_t le16(const uint8_t* p) { return pc98::word(p[1], p[0]); }

// What a service with confined registers may change at and above A0000h, in
// address order: text VRAM's cells and attributes, the four graphics planes.
struct Span {
  uint32_t start, end;
};
constexpr uint32_t at_segment(uint16_t seg) { return static_cast<uint32_t>(seg) << 4; }
constexpr std::array<Span, 6> kUpperWritable = {{
    {at_segment(pc98::kTextVramSegment), at_segment(pc98::kTextVramSegment) + pc98::kTextBytes},
    {at_segment(pc98::kTextAttrSegment), at_segment(pc98::kTextAttrSegment) + pc98::kTextBytes},
    {at_segment(pc98::kPlaneBlueSegment), at_segment(pc98::kPlaneBlueSegment) + pc98::kPlaneBytes},
    {at_segment(pc98::kPlaneRedSegment), at_segment(pc98::kPlaneRedSegment) + pc98::kPlaneBytes},
    {at_segment(pc98::kPlaneGreenSegment),
     at_segment(pc98::kPlaneGreenSegment) + pc98::kPlaneBytes},
    {at_segment(pc98::kPlaneIntensitySegment),
     at_segment(pc98::kPlaneIntensitySegment) + pc98::kPlaneBytes},
}};

// Lets time pass at once, types what the input gives it while the type-ahead
// buffer is empty, and switches off once the input's machine time is up.
class FuzzHost : public pc98::Host {
 public:
  explicit FuzzHost(Machine& machine) : machine_(machine) {}

  uint64_t advance(pc98::Panel& panel, uint64_t target) override {
    if (target >= kBudget) {
      panel.controls().power_off();
      return target;
    }
    if (!typing.empty() && machine_.keyboard().type_ahead().empty()) {
      const uint8_t b = typing.front();
      typing.pop_front();
      if (b & 0x80) {
        const auto code = static_cast<uint8_t>(b & 0x7F);
        panel.controls().set_key(code, !panel.controls().key_held(code));
      } else {
        machine_.keyboard().type_ahead().push_back(b);
        machine_.changed();
      }
    }
    return target;
  }

  std::deque<uint8_t> typing;

 private:
  Machine& machine_;
};

void raise(Machine& m, const uint8_t* record, std::vector<uint8_t>& upper) {
  const uint8_t kind = record[0] >> 5;
  const uint8_t vector = kVectors[(record[0] & 0x1F) % kVectors.size()];
  const bool free_segments = (kind & 2) != 0;
  const uint8_t* r = record + 1;
  Regs regs;
  regs.ax = le16(r);
  regs.bx = le16(r + 2);
  regs.cx = le16(r + 4);
  regs.dx = le16(r + 6);
  regs.si = le16(r + 8);
  regs.di = le16(r + 10);
  regs.ds = le16(r + 12);
  regs.es = le16(r + 14);
  regs.carry = (kind & 1) != 0;
  if (!free_segments) {
    regs.ds = static_cast<uint16_t>(regs.ds % kConfinedSegments);
    regs.es = static_cast<uint16_t>(regs.es % kConfinedSegments);
    std::memcpy(upper.data(), m.memory().at(0xA000, 0), upper.size());
  }

  const Regs entry = regs;
  m.raise(vector, regs);

  if (is_lio(vector)) {
    const uint8_t ah = pc98::hi(regs.ax);
    FUZZ_CHECK(ah == pc98::kLioOk || ah == pc98::kLioBadCall, "vector %02Xh answered AH=%02Xh",
               vector, ah);
  }
  if (!free_segments) {
    // Compares the gaps between the spans that may change, byte by byte
    // only where they differ, to name the address.
    const uint8_t* now = m.memory().at(0xA000, 0);
    uint32_t gap = kUpperStart;
    auto check_gap = [&](uint32_t end) {
      const uint32_t from = gap - kUpperStart;
      const uint32_t to = end - kUpperStart;
      if (std::memcmp(now + from, upper.data() + from, to - from) == 0) return;
      for (uint32_t i = from; i < to; ++i) {
        FUZZ_CHECK(now[i] == upper[i], "vector %02Xh AX=%04X BX=%04X DS=%04X wrote %05Xh", vector,
                   entry.ax, entry.bx, entry.ds, kUpperStart + i);
      }
    };
    for (const Span& span : kUpperWritable) {
      check_gap(span.start);
      gap = span.end;
    }
    check_gap(Memory::kSize);
  }
}

void check_state(const Machine& m) {
  FUZZ_CHECK(m.arena().next() <= m.arena().end(), "the DOS arena runs from %04X to %04X",
             m.arena().next(), m.arena().end());
  const pc98::Cursor c = m.cursor();
  FUZZ_CHECK(
      c.column >= 0 && c.column < pc98::kTextColumns && c.row >= 0 && c.row < pc98::kTextRows,
      "cursor at column %d row %d", c.column, c.row);
}

void run(Machine& m, FuzzHost& host, const uint8_t* data, size_t size) {
  std::vector<uint8_t> upper(Memory::kSize - kUpperStart);
  for (size_t at = 0; at + kRecord <= size; at += kRecord) {
    const uint8_t* record = data + at;
    const uint8_t kind = record[0] >> 5;
    switch (kind) {
      case 4:
      case 5:
        host.typing.insert(host.typing.end(), record + 1, record + kRecord);
        break;
      case 6:
        for (int i = 0; i < 8; ++i) {
          const uint8_t pick = record[1 + 2 * i];
          const uint8_t value = record[2 + 2 * i];
          if (pick == 0xFF) {
            (value & 1) ? m.sti() : m.cli();
          } else {
            m.out(kPorts[pick % kPorts.size()], value);
          }
        }
        break;
      case 7: {
        const uint16_t seg = le16(record + 1);
        const uint16_t off = le16(record + 3);
        for (uint16_t i = 0; i < 12; ++i) {
          m.memory().write8(seg, static_cast<uint16_t>(off + i), record[5 + i]);
        }
        m.changed();
        break;
      }
      default:
        raise(m, record, upper);
        break;
    }
    check_state(m);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto m = std::make_unique<Machine>(pc98::Settings{});
  FuzzHost host(*m);
  Machine::Session session(*m, host);
  m->load("");
  Memory& mem = m->memory();
  for (uint8_t v : kVectors) {
    if (!is_lio(v)) continue;
    const uint16_t slot =
        v == pc98::kLioGcopy
            ? pc98::kLioEntryTableCE
            : static_cast<uint16_t>(pc98::kLioEntryTable + 4 * (v - pc98::kLioGinit));
    mem.set_vector(v, FarPtr{pc98::kLioRomSegment, mem.read16(pc98::kLioRomSegment, slot)});
  }
  try {
    run(*m, host, data, size);
  } catch (const pc98::ProgramExit&) {
  } catch (const pc98::PowerOff&) {
  } catch (const pc98::MachineFault&) {
  }
  check_state(*m);
  return 0;
}
