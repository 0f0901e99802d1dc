// The LIO binding: its start-up and the parameter blocks of its services.
#include "graphics/lio.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <vector>

#include "fixtures/machine_fixture.hpp"

namespace porutanga {
namespace {

using porutanga_test::Rig;
using Kind = pc98::TraceEvent::Kind;

// Copies the interrupt table, 256 far pointers of 4 bytes from address 0, so a later store into
// the machine's memory does not alter the result.
std::vector<uint8_t> ivt(Rig& rig) {
  const uint8_t* base = rig.mem().at(0, 0);
  return std::vector<uint8_t>(base, base + 1024);
}

// The bytes of the work area that the program wrote, by offset.
std::set<uint16_t> written_offsets(const Rig& rig) {
  // Goes by the current lio_work_segment, so it must be called after lio_init has set it. A word
  // write counts as two offsets, and a repeated write to one offset shows up once.
  std::set<uint16_t> offsets;
  for (const auto& e : rig.recorder.events) {
    if (e.a != lio_work_segment) continue;
    if (e.kind == Kind::WriteByte) offsets.insert(e.b);
    if (e.kind == Kind::WriteWord) {
      offsets.insert(e.b);
      offsets.insert(static_cast<uint16_t>(e.b + 1));
    }
  }
  return offsets;
}

// A rig whose LIO is ready, with the start-up's own calls forgotten.
struct LioRig : Rig {
  // lio_work_segment is a global that outlives a Rig, so it is zeroed before each start-up.
  // Clearing the recorder last is what lets only_call expect a single interrupt and
  // written_offsets see just the service under test.
  LioRig() {
    lio_work_segment = 0;
    EXPECT_EQ(lio_init(), 0);
    recorder.clear();
  }
  const porutanga_test::IntCall& only_call() {
    EXPECT_EQ(recorder.ints.size(), 1u);
    return recorder.ints.back();
  }
};

TEST(LioInit, AllocatesTheWorkAreaAndInstallsTheVectors) {
  Rig rig;
  lio_work_segment = 0;
  ASSERT_EQ(lio_init(), 0);

  const auto& first = rig.recorder.ints.at(0);
  EXPECT_EQ(first.vector, pc98::kIntDos);
  EXPECT_EQ(pc98::hi(first.regs.ax), pc98::kDosAllocate);
  // DOS counts in paragraphs of 16 bytes: 0x140 of them are 5120 bytes.
  EXPECT_EQ(first.regs.bx, 0x140);
  EXPECT_NE(lio_work_segment, 0);
  EXPECT_EQ(lio_data_segment, rig.m().data_segment());

  for (uint8_t i = 0; i < 16; ++i) {
    // The ROM table has 4-byte entries from offset 6, and the word at the start of each is the
    // handler's offset. Vector A5h, for instance, takes its offset from 0x0006 + 4 * 5 = 0x001A.
    const pc98::FarPtr v = rig.mem().vector(static_cast<uint8_t>(0xA0 + i));
    EXPECT_EQ(v.seg, 0xF990) << int(i);
    EXPECT_EQ(v.off, rig.mem().read16(0xF990, static_cast<uint16_t>(0x0006 + 4 * i))) << int(i);
  }
  const pc98::FarPtr ce = rig.mem().vector(0xCE);
  EXPECT_EQ(ce.seg, 0xF990);
  // 0x0046 is 0x0006 + 4 * 16, the entry right after the sixteen used for A0h to AFh.
  EXPECT_EQ(ce.off, rig.mem().read16(0xF990, 0x0046));
  const pc98::FarPtr c5 = rig.mem().vector(0xC5);
  EXPECT_EQ(c5.seg, rig.m().data_segment());
  // 0xCF is the IRET opcode.
  EXPECT_EQ(rig.mem().read8(c5.seg, c5.off), 0xCF);
  EXPECT_EQ(rig.mem().read8(c5.seg, static_cast<uint16_t>(c5.off + 1)), 0xCF);
  // Raising C5h returns at once.
  pc98::Regs regs;
  EXPECT_NO_THROW(pc98::int86x(0xC5, regs));
}

TEST(LioIretRestore, PutsBackWhatInitFoundWithPlainStoresAndNothingBeforeInit) {
  struct Case {
    const char* what;
    bool init_first;
    pc98::FarPtr planted;
  };
  // The empty vector has to come back as well, so a saved value of 0000:0000 must not be taken to
  // mean that nothing was saved.
  const Case cases[] = {
      {"after init", true, {0x1234, 0x5678}},
      {"after init, an empty vector", true, {0x0000, 0x0000}},
      {"before init", false, {0x1234, 0x5678}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Rig rig;
    lio_work_segment = 0;
    // This global also survives from one case to the next. The last case needs it at zero, or it
    // would start with the state left by the two before it.
    lio_iret_saved = 0;
    rig.mem().set_vector(0xC5, c.planted);
    if (c.init_first) {
      ASSERT_EQ(lio_init(), 0);
      // If init had left the planted vector alone, finding it again after the restore would prove
      // nothing.
      ASSERT_NE(rig.mem().vector(0xC5), c.planted);
    }
    const pc98::FarPtr before_restore = rig.mem().vector(0xC5);
    // Drops the writes made by set_vector and lio_init, so the events counted below are those of
    // the restore alone.
    rig.recorder.clear();

    lio_iret_restore();

    if (!c.init_first) {
      EXPECT_TRUE(rig.recorder.events.empty());
      EXPECT_EQ(rig.mem().vector(0xC5), before_restore);
      continue;
    }
    EXPECT_EQ(rig.mem().vector(0xC5), c.planted);
    // Offset half first, then the segment half, as lio_init wrote them.
    const auto writes = rig.recorder.of_kind(Kind::WriteWord);
    ASSERT_EQ(writes.size(), 2u);
    // Two events in all, both of them the word writes, rule out a DOS call to set the vector.
    EXPECT_EQ(rig.recorder.events.size(), 2u);
    EXPECT_EQ(writes[0].a, 0x0000);
    EXPECT_EQ(writes[0].b, 4 * 0xC5);
    EXPECT_EQ(writes[0].value, c.planted.off);
    EXPECT_EQ(writes[1].b, 4 * 0xC5 + 2);
    EXPECT_EQ(writes[1].value, c.planted.seg);
  }
}

TEST(LioInit, WritesTheVectorsWithPlainStoresThenCallsGinitAndGview) {
  Rig rig;
  lio_work_segment = 0;
  ASSERT_EQ(lio_init(), 0);
  // Only the allocation goes through DOS; the vectors are stores into
  // segment 0, offset half first.
  std::vector<uint8_t> vectors;
  // The list of interrupts raised so far doubles as a clock: a length of 1 means that the
  // allocation is done and GINIT has not been called yet.
  for (const auto& e : rig.recorder.events) {
    if (e.kind == Kind::Int) vectors.push_back(static_cast<uint8_t>(e.a));
    if ((e.kind == Kind::WriteWord || e.kind == Kind::WriteByte) && e.a == 0) {
      EXPECT_EQ(vectors.size(), 1u) << "vector written after GINIT, at " << e.b;
    }
  }
  EXPECT_EQ(vectors, (std::vector<uint8_t>{0x21, 0xA0, 0xA2}));
  // GINIT gets the work area as DOS gave it: no field is written before.
  for (const auto& e : rig.recorder.events) {
    if (e.kind == Kind::Int && e.a == 0xA0) break;
    if (e.kind == Kind::WriteWord || e.kind == Kind::WriteByte) {
      EXPECT_NE(e.a, lio_work_segment) << "work area written before GINIT, at " << e.b;
    }
  }
  std::vector<uint16_t> ivt_writes;
  for (const auto& e : rig.recorder.events) {
    if (e.kind == Kind::WriteWord && e.a == 0) ivt_writes.push_back(e.b);
  }
  // Every vector gives two word writes, at 4 * v and 4 * v + 2, so A0h gives 0x280 and 0x282.
  // Comparing whole lists also fixes the order, CEh before C5h, and rules out a vector written
  // twice.
  std::vector<uint16_t> expected;
  for (uint16_t v = 0xA0; v <= 0xAF; ++v) {
    expected.push_back(static_cast<uint16_t>(4 * v));
    expected.push_back(static_cast<uint16_t>(4 * v + 2));
  }
  for (int v : {0xCE, 0xC5}) {
    expected.push_back(static_cast<uint16_t>(4 * v));
    expected.push_back(static_cast<uint16_t>(4 * v + 2));
  }
  EXPECT_EQ(ivt_writes, expected);

  const auto& ginit = rig.recorder.ints.at(1);
  EXPECT_EQ(ginit.regs.ds, lio_work_segment);
  EXPECT_EQ(ginit.regs.bx, 0);
  const auto& gview = rig.recorder.ints.at(2);
  EXPECT_EQ(gview.regs.ds, lio_work_segment);
  const std::vector<uint8_t> block(gview.block.begin(), gview.block.begin() + 10);
  // After two zero words come 0x027F = 639 and 0x018F = 399, low byte first: the corners of the
  // full 640 by 400 screen.
  EXPECT_EQ(block, (std::vector<uint8_t>{0, 0, 0, 0, 0x7F, 0x02, 0x8F, 0x01, 0xFF, 0xFF}));
}

TEST(LioInit, RefusesWithTooLittleMemoryAndChangesNoVector) {
  pc98::Settings settings;
  // 4 KB is 4096 bytes, less than the 5120 that lio_init asks for, so the allocation fails.
  settings.dos_free_kb = 4;
  Rig rig(settings);
  lio_work_segment = 0;
  const std::vector<uint8_t> before = ivt(rig);
  EXPECT_EQ(lio_init(), -1);
  EXPECT_EQ(ivt(rig), before);
  EXPECT_EQ(lio_work_segment, 0);
  ASSERT_EQ(rig.recorder.ints.size(), 1u);  // the allocation, no service
  EXPECT_EQ(pc98::hi(rig.recorder.ints[0].regs.ax), pc98::kDosAllocate);
}

TEST(LioCall, RaisesTheServiceWithTheBlockAtDsZero) {
  LioRig rig;
  lio_call(0xA5);
  const auto& call = rig.only_call();
  EXPECT_EQ(call.vector, 0xA5);
  EXPECT_EQ(call.regs.ds, lio_work_segment);
  EXPECT_EQ(call.regs.bx, 0);
  EXPECT_EQ(call.regs.ax, 0);
  EXPECT_EQ(call.regs.cx, 0);
  EXPECT_EQ(call.regs.dx, 0);
  EXPECT_EQ(call.regs.si, 0);
  EXPECT_EQ(call.regs.di, 0);
}

// Offset 9 is odd, so the word need not be aligned. The byte form keeps the low half of 0x1234 and
// must not spill 0x12 into offset 21.
TEST(LioParam, WordsAreStoredLowByteFirstAtAnyOffset) {
  LioRig rig;
  lio_param_word(9, 0x0102);
  lio_param_byte(20, 0x1234);
  EXPECT_EQ(rig.mem().read8(lio_work_segment, 9), 0x02);
  EXPECT_EQ(rig.mem().read8(lio_work_segment, 10), 0x01);
  EXPECT_EQ(rig.mem().read8(lio_work_segment, 20), 0x34);
  EXPECT_EQ(rig.mem().read8(lio_work_segment, 21), 0x00);
}

struct BlockCase {
  const char* name;
  std::function<void()> call;
  uint8_t vector;
  std::vector<uint8_t> bytes;  // the block from offset 0 as the service sees it
};

const uint8_t kDs = 0xEE;  // stands for a byte of lio_data_segment

// Words are low byte first: 300 is 0x012C, stored as 2C 01. The roll block holds the second
// argument before the first, as the -1, 2 case shows. Line, box and boxfill share service A7h and
// differ in byte 9, which is 0, 1 or 2; boxfill also sets byte 10 to 1 and repeats the colour in
// byte 11.
std::vector<BlockCase> block_cases() {
  return {
      {"screen", [] { lio_screen(3, 0, 0, 1); }, 0xA1, {3, 0, 0, 1}},
      {"cls", [] { lio_cls(); }, 0xA5, {}},
      {"palette", [] { lio_palette(5, 2); }, 0xA4, {5, 2}},
      {"pset", [] { lio_pset(300, 200, 7); }, 0xA6, {0x2C, 0x01, 0xC8, 0x00, 7}},
      {"roll", [] { lio_roll(16, 0); }, 0xAE, {0x00, 0x00, 0x10, 0x00, 0x00, 0x00}},
      {"roll both", [] { lio_roll(-1, 2); }, 0xAE, {0x02, 0x00, 0xFF, 0xFF, 0x00, 0x00}},
      {"boxfill",
       [] { lio_boxfill(624, 96, 639, 111, 7); },
       0xA7,
       {0x70, 0x02, 0x60, 0x00, 0x7F, 0x02, 0x6F, 0x00, 0x07, 0x02, 0x01, 0x07, 0x00, 0x00, 0x00,
        0x00, kDs, kDs}},
      {"line",
       [] { lio_line(1, 2, 3, 4, 5); },
       0xA7,
       {1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 0, 0, 0, 0, 0, 0, kDs, kDs}},
      {"box",
       [] { lio_box(1, 2, 3, 4, 5); },
       0xA7,
       {1, 0, 2, 0, 3, 0, 4, 0, 5, 1, 0, 0, 0, 0, 0, 0, kDs, kDs}},
      {"paint", [] { lio_paint(1, 2, 3, 4); }, 0xA9, {1, 0, 2, 0, 3, 4, 0x00, 0x0A, 0xA0, 0x06}},
      {"get",
       [] { lio_get(1, 2, 3, 4, 5, 6, 7); },
       0xAB,
       {1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0, 7, 0}},
      {"put", [] { lio_put(1, 2, 3, 4, 5, 6); }, 0xAC, {1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0}},
      {"point", [] { lio_point(10, 20); }, 0xAF, {10, 0, 20, 0}},
  };
}

TEST(LioServices, WriteTheirBlocksAndRaiseTheirService) {
  for (const BlockCase& c : block_cases()) {
    SCOPED_TRACE(c.name);
    // A new rig for each case gives every service a fresh work area. The case's function runs only
    // after this start-up, when the segments it relies on are set.
    LioRig rig;
    c.call();
    const auto& call = rig.only_call();
    EXPECT_EQ(call.vector, c.vector);
    EXPECT_EQ(call.regs.ds, lio_work_segment);
    EXPECT_EQ(call.regs.bx, 0);
    std::set<uint16_t> expected_offsets;
    for (size_t i = 0; i < c.bytes.size(); ++i) {
      // The data segment is known only at run time, so kDs marks its place. It counts as a marker
      // from offset 16 on, where the even byte is the low half and the odd byte the high half.
      const uint8_t want = c.bytes[i] == kDs && i >= 16 ? (i % 2 == 0 ? pc98::lo(lio_data_segment)
                                                                      : pc98::hi(lio_data_segment))
                                                        : c.bytes[i];
      EXPECT_EQ(call.block[i], want) << "byte " << i;
      expected_offsets.insert(static_cast<uint16_t>(i));
    }
    // Each service writes its own fields and no others.
    EXPECT_EQ(written_offsets(rig), expected_offsets);
  }
}

// Both calls use the same block, with nothing cleared in between. The line must therefore write
// zeros itself over bytes 9 to 11, which the filled box left as 2, 1 and 7.
TEST(LioServices, LineAfterBoxfillLeavesNothingOfTheFilledBox) {
  LioRig rig;
  lio_boxfill(624, 96, 639, 111, 7);
  lio_line(624, 96, 639, 111, 7);
  const auto& line = rig.recorder.ints.at(1).block;
  const std::vector<uint8_t> bytes(line.begin(), line.begin() + 16);
  EXPECT_EQ(bytes, (std::vector<uint8_t>{0x70, 0x02, 0x60, 0x00, 0x7F, 0x02, 0x6F, 0x00, 0x07, 0x00,
                                         0x00, 0x00, 0x00, 0x00, 0x00, 0x00}));
}

TEST(LioServices, CircleFillDecidesBytesNineAndEighteen) {
  struct Case {
    int16_t fill;
    uint8_t byte9;
    uint8_t byte18;
  };
  // Fill 0 writes byte 9 alone, fill 1 writes bytes 9 and 18, and other values, negative ones
  // included, write neither.
  const Case cases[] = {{0, 0x00, 0x66}, {1, 0x20, 0xFF}, {2, 0x55, 0x66}, {-1, 0x55, 0x66}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fill);
    LioRig rig;
    // The planted 0x55 and 0x66 tell an untouched byte from one written as 0. The recorder is
    // cleared afterwards so that planting them does not count as the circle's writes.
    lio_param_byte(9, 0x55);
    lio_param_byte(18, 0x66);
    rig.recorder.clear();
    lio_circle(320, 200, 50, 40, 6, c.fill);
    const auto& block = rig.only_call().block;
    EXPECT_EQ(std::vector<uint8_t>(block.begin(), block.begin() + 9),
              (std::vector<uint8_t>{0x40, 0x01, 0xC8, 0x00, 0x32, 0x00, 0x28, 0x00, 6}));
    EXPECT_EQ(block[9], c.byte9);
    EXPECT_EQ(block[18], c.byte18);
    EXPECT_EQ(block[21], pc98::lo(lio_data_segment));
    EXPECT_EQ(block[22], pc98::hi(lio_data_segment));
    const std::set<uint16_t> written = written_offsets(rig);
    EXPECT_EQ(written.count(9), c.fill == 0 || c.fill == 1 ? 1u : 0u);
    EXPECT_EQ(written.count(18), c.fill == 1 ? 1u : 0u);
    const std::set<uint16_t> always = {0, 1, 2, 3, 4, 5, 6, 7, 8, 21, 22};
    for (uint16_t off : always) EXPECT_EQ(written.count(off), 1u) << off;
    // Eleven offsets are written whatever the fill, so the total is 12 for fill 0, 13 for fill 1
    // and 11 otherwise.
    EXPECT_EQ(written.size(), always.size() + (c.fill == 0 ? 1u : c.fill == 1 ? 2u : 0u));
  }
}

TEST(LioServices, PointReturnsAlAlone) {
  LioRig rig;
  // A stand-in for GPOINT2 that leaves a status in AH beside the dot.
  const pc98::FarPtr stand_in{0xD000, 0x0040};
  rig.m().register_service(stand_in, [](pc98::Machine&, pc98::Regs& r) { r.ax = 0x05FE; });
  rig.mem().set_vector(0xAF, stand_in);
  // From AX = 0x05FE only FE may come back, and without sign extension, which would make it -2.
  EXPECT_EQ(lio_point(1, 1), 0xFE);
}

// Unlike lio_point, lio_roll hands back the whole of AX, so the 05 in AH has to survive.
TEST(LioServices, ResultIsTheServicesAx) {
  LioRig rig;
  const pc98::FarPtr stand_in{0xD000, 0x0050};
  rig.m().register_service(stand_in, [](pc98::Machine&, pc98::Regs& r) { r.ax = 0x0500; });
  rig.mem().set_vector(0xAE, stand_in);
  EXPECT_EQ(lio_roll(16, 0), 0x0500);
}

}  // namespace
}  // namespace porutanga
