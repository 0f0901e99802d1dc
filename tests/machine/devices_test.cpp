// The 8253 and the 8259 on their own, without a machine around them: how a
// count is loaded in each access mode, what a control word does to counter
// 0, and which request the 8259 lets through while others are in service.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "machine/devices/pic.hpp"
#include "machine/devices/pit.hpp"

namespace pc98 {
namespace {

// Control word for counter 0: access mode (1 low, 2 high, 3 low then high),
// mode 3 (square wave), binary count.
uint8_t control0(int access) { return static_cast<uint8_t>(access << 4 | 3 << 1); }

TEST(Pit, EachAccessModeLoadsItsBytesOfTheCount) {
  struct Case {
    int access;
    std::vector<uint8_t> bytes;
    uint16_t count;
  };
  const Case cases[] = {
      {1, {0x34}, 0x0034},
      {2, {0x12}, 0x1200},
      {3, {0x34, 0x12}, 0x1234},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.access);
    Pit pit(TimerClock::k1_9968MHz);
    pit.control(control0(c.access));
    EXPECT_EQ(pit.mode(0), 3);
    for (size_t i = 0; i < c.bytes.size(); ++i) {
      const Pit::Loaded loaded = pit.load(0, c.bytes[i], 0);
      const bool last = i + 1 == c.bytes.size();
      EXPECT_EQ(loaded.complete, last);
      EXPECT_EQ(pit.next_tick() != kNever, last);
    }
    EXPECT_EQ(pit.count(0), c.count);
    EXPECT_EQ(pit.period(), c.count * kNanosPerSecond / kTimerClock1996);
  }
}

TEST(Pit, AControlWordStopsCounterZeroUntilItsCountIsLoaded) {
  Pit pit(TimerClock::k2_4576MHz);
  pit.control(control0(3));
  pit.load(0, 0x00, 0);
  EXPECT_TRUE(pit.load(0, 0x60, 0).changed);  // 6000h: 10 ms at 2.4576 MHz
  EXPECT_EQ(pit.next_tick(), 10 * kNanosPerMilli);

  // Latching a counter and reading back change nothing.
  EXPECT_FALSE(pit.control(0x00));
  EXPECT_FALSE(pit.control(0xC2));
  EXPECT_EQ(pit.next_tick(), 10 * kNanosPerMilli);

  EXPECT_TRUE(pit.control(control0(3)));
  EXPECT_EQ(pit.next_tick(), kNever);
  EXPECT_EQ(pit.period(), 0u);
  // The same count again starts it afresh from the time it is loaded.
  pit.load(0, 0x00, 5 * kNanosPerMilli);
  EXPECT_TRUE(pit.load(0, 0x60, 5 * kNanosPerMilli).changed);
  EXPECT_EQ(pit.next_tick(), 15 * kNanosPerMilli);
  // While it runs, loading the same count does not restart it.
  pit.load(0, 0x00, 7 * kNanosPerMilli);
  EXPECT_FALSE(pit.load(0, 0x60, 7 * kNanosPerMilli).changed);
  EXPECT_EQ(pit.next_tick(), 15 * kNanosPerMilli);
}

TEST(Pic, ARequestIsDeliveredUnlessMaskedOrOutranked) {
  struct Case {
    const char* what;
    std::vector<int> in_service;  // acknowledged in this order, never ended
    std::vector<int> requests;
    uint8_t mask;
    int delivered;
  };
  const Case cases[] = {
      {"the highest priority first", {}, {2, 0}, 0x00, 0},
      {"a masked level waits", {}, {0, 2}, 0x01, 2},
      {"a higher level nests in a lower one", {2}, {0}, 0x00, 0},
      {"a lower level waits for a higher one", {0}, {2}, 0x00, -1},
      {"a level waits for itself", {2}, {2}, 0x00, -1},
      {"nothing asked", {}, {}, 0x00, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Pic pic;
    pic.write(kPortPicMask, 0x00);
    for (int level : c.in_service) {
      pic.request(level);
      pic.acknowledge(level);
    }
    for (int level : c.requests) EXPECT_TRUE(pic.request(level));
    pic.write(kPortPicMask, c.mask);
    EXPECT_EQ(pic.deliverable(), c.delivered);
  }
}

TEST(Pic, EndOfInterruptEndsTheHighestLevelInService) {
  Pic pic;
  for (int level : {2, 0}) {
    pic.request(level);
    pic.acknowledge(level);
  }
  EXPECT_EQ(pic.in_service(), 0x05);
  EXPECT_TRUE(pic.write(kPortPicCommand, kPicEoi));
  EXPECT_EQ(pic.in_service(), 0x04);
  EXPECT_TRUE(pic.write(kPortPicCommand, kPicEoi));
  EXPECT_EQ(pic.in_service(), 0x00);
  EXPECT_FALSE(pic.write(kPortPicCommand, kPicEoi));
  // A request already pending is no change.
  EXPECT_TRUE(pic.request(1));
  EXPECT_FALSE(pic.request(1));
  EXPECT_EQ(pic.read(kPortPicCommand), 0x02);
}

}  // namespace
}  // namespace pc98
