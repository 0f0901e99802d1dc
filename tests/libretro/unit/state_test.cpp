#include "host/libretro/state.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace host::libretro {
namespace {

SavedRun live_run(size_t keys, uint64_t step) {
  SavedRun run;
  run.build = "0.1.0";
  run.words = {"--timer-clock", "2.4576", "-S"};
  run.frames = 12345;
  for (size_t i = 0; i < keys; ++i) {
    run.keys.push_back(KeyChange{(i + 1) * step, static_cast<uint8_t>(i % 0x80), i % 2 == 0});
  }
  return run;
}

TEST(LibretroState, WhatIsWrittenReadsBackTheSame) {
  // A replay's state; live play without keys, with a few, with many, with
  // gaps between changes as long as a machine's day and as short as 1 ns.
  SavedRun replay;
  replay.build = "0.1.0";
  replay.frames = 3;
  replay.replay = true;
  replay.content_hash = 0xFEDCBA9876543210ULL;
  for (const SavedRun& run : {replay, live_run(0, 1), live_run(3, 1), live_run(5000, 17'723'226),
                              live_run(40, 86'400ULL * 1'000'000'000)}) {
    std::vector<uint8_t> state(kStateBytes, 0xAA);
    ASSERT_TRUE(encode_state(run, state.data(), state.size()));
    std::string why;
    const auto back = decode_state(state.data(), state.size(), why);
    ASSERT_TRUE(back.has_value()) << why;
    EXPECT_EQ(*back, run);
  }
}

TEST(LibretroState, ARunTooLongForTheStateIsNotWritten) {
  // About 5 bytes a change: 60,000 changes do not fit in 256 KiB.
  const SavedRun run = live_run(60000, 123'456'789);
  std::vector<uint8_t> state(kStateBytes);
  EXPECT_FALSE(encode_state(run, state.data(), state.size()));
  std::vector<uint8_t> larger(4 * kStateBytes);
  EXPECT_TRUE(encode_state(run, larger.data(), larger.size()));
}

TEST(LibretroState, EveryCutIntoTheStateIsRefused) {
  const SavedRun run = live_run(30, 1'000'000);
  std::vector<uint8_t> state(kStateBytes);
  ASSERT_TRUE(encode_state(run, state.data(), state.size()));
  // Where the written part ends: after it come only zeros.
  size_t used = state.size();
  while (used > 0 && state[used - 1] == 0) --used;
  for (size_t cut = 0; cut < used; ++cut) {
    std::string why;
    EXPECT_FALSE(decode_state(state.data(), cut, why).has_value()) << cut;
    EXPECT_FALSE(why.empty()) << cut;
  }
}

}  // namespace
}  // namespace host::libretro
