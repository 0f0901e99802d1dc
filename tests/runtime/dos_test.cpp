// The process's DOS services: vectors set and read back through DOS, and
// memory blocks granted or refused.
#include "runtime/dos.hpp"

#include <gtest/gtest.h>

#include "fixtures/machine_fixture.hpp"
#include "runtime/vectors.hpp"

namespace porutanga {
namespace {

using porutanga_test::Rig;

TEST(DosVectors, WhatIsSetIsInTheTableAndReadsBack) {
  Rig rig;
  const pc98::FarPtr handler{0x1234, 0x5678};
  for (const uint8_t vector : {kVectorNull05, kVectorTimer, kVectorBreak, kLioIretVector}) {
    SCOPED_TRACE(vector);
    dos_set_vector(vector, handler);
    EXPECT_EQ(rig.mem().vector(vector), handler);
    EXPECT_EQ(dos_get_vector(vector), handler);
  }
}

TEST(DosAllocate, GrantsWhatFitsAndRefusesWhatDoesNot) {
  struct Case {
    uint32_t free_kb;
    uint16_t paragraphs;
    bool granted;
  };
  const Case cases[] = {
      {560, 320, true},      // 5 KB of 560
      {4, 320, false},       // 5 KB of 4
      {560, 0xFFFF, false},  // about 1 MB
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.free_kb << " KB free, " << c.paragraphs << " paragraphs");
    pc98::Settings settings;
    settings.dos_free_kb = c.free_kb;
    Rig rig(settings);
    const uint16_t first = dos_allocate(c.paragraphs);
    EXPECT_EQ(first != 0, c.granted);
    if (!c.granted) continue;
    // A second block lies wholly after the first.
    const uint16_t second = dos_allocate(1);
    ASSERT_NE(second, 0);
    EXPECT_GE(second, first + c.paragraphs);
  }
}

}  // namespace
}  // namespace porutanga
