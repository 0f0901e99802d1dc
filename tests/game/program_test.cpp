// The whole DOS program from its entry: command line, refusal, and a run
// from the title screen through one game to the farewell.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "fixtures/game_fixture.hpp"
#include "fixtures/machine_fixture.hpp"
#include "game/game.hpp"
#include "game/texts.hpp"
#include "machine/machine.hpp"

namespace porutanga {
namespace {

constexpr uint64_t kMilli = pc98::kNanosPerMilli;
constexpr uint64_t kSecond = pc98::kNanosPerSecond;

// Presses and releases keys at machine times; switches the machine off at
// the deadline so that a program that never ends fails the test.
class ScriptHost : public pc98::Host {
 public:
  struct Event {
    uint64_t time;
    uint8_t key;
    bool held;
  };

  ScriptHost(std::vector<Event> events, uint64_t deadline)
      : events_(std::move(events)), deadline_(deadline) {}

  uint64_t next_event() override {
    return next_ < events_.size() ? events_[next_].time : pc98::kNever;
  }

  uint64_t advance(pc98::Panel& panel, uint64_t target) override {
    if (next_ < events_.size() && events_[next_].time <= target) {
      const Event& e = events_[next_++];
      panel.controls().set_key(e.key, e.held);
      return std::min(target, std::max(e.time, panel.now() + 1));
    }
    if (target >= deadline_) panel.controls().power_off();
    return target;
  }

  void beeper(uint64_t, bool on, uint16_t) override { beeper_was_on = beeper_was_on || on; }

  bool beeper_was_on = false;

 private:
  std::vector<Event> events_;
  size_t next_ = 0;
  uint64_t deadline_;
};

// The vectors that the start-up takes over and the farewell puts back
// (C5h points into the program's data, which DOS frees at the exit).
constexpr int kVectors[] = {0x05, 0x08, 0x0A, 0x23, 0xC5};

pc98::Settings without_memory() {
  pc98::Settings settings;
  settings.dos_free_kb = 0;
  return settings;
}

TEST(Program, RefusesWithoutMemoryBeforeChangingAnything) {
  pc98::Computer computer(without_memory());
  porutanga_test::Recorder recorder(pc98::machine_of(computer));
  computer.set_trace(&recorder);
  const pc98::Memory& memory = pc98::machine_of(computer).memory();
  std::vector<pc98::FarPtr> vectors;
  for (int v : kVectors) vectors.push_back(memory.vector(static_cast<uint8_t>(v)));
  ScriptHost host({}, 10 * kSecond);

  const pc98::RunResult result = computer.run(host, program_entry, "");
  computer.set_trace(nullptr);

  EXPECT_EQ(result.end, pc98::RunResult::End::Exit);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(recorder.console(), kRefusal);  // and nothing else
  EXPECT_TRUE(computer.panel().screen().cursor.shown);
  EXPECT_TRUE(pc98::machine_of(computer).console().function_keys_shown());
  size_t i = 0;
  for (int v : kVectors) {
    EXPECT_EQ(memory.vector(static_cast<uint8_t>(v)), vectors[i++]) << v;
  }
}

TEST(Program, EachLoadStartsFromTheImagesValues) {
  random_state = 12345;
  game.hiscore = 777;
  game.score = 5;
  pc98::Computer computer(without_memory());
  ScriptHost host({}, 10 * kSecond);
  computer.run(host, program_entry, "");
  EXPECT_EQ(random_state, 1u);
  EXPECT_EQ(game.hiscore, 0);
  EXPECT_EQ(game.score, 0);
}

TEST(Program, FirstArgumentMinusSSwitchesSoundOff) {
  struct Case {
    const char* command_line;
    int16_t sound;
  } cases[] = {
      {"", 1},     {"-S", 0},  {"-s", 0}, {"-S extra", 0}, {"\t-s", 0}, {"  -S  ", 0},
      {"x -S", 1}, {"-SX", 1}, {"-", 1},  {"S", 1},        {"/S", 1},   {"-s -s -s", 0},
  };
  for (const Case& c : cases) {
    pc98::Computer computer(without_memory());
    ScriptHost host({}, 10 * kSecond);
    const pc98::RunResult result = computer.run(host, program_entry, c.command_line);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(game.sound_enabled, c.sound) << '"' << c.command_line << '"';
  }
}

struct WholeRun {
  pc98::RunResult result;
  std::string console;
  bool beeper_was_on;
  uint16_t farewell_tilde;
  bool cursor_shown, keys_shown;
  std::vector<pc98::FarPtr> vectors_before, vectors_after;
  uint8_t mask_after;
};

// RETURN on the title screen; the ship rises into the roof by itself, and
// after game over ESC on the title screen ends the program.
const std::vector<ScriptHost::Event> kOneGame = {
    {300 * kMilli, porutanga_test::kKeyReturn, true},
    {500 * kMilli, porutanga_test::kKeyReturn, false},
    {9 * kSecond, porutanga_test::kKeyEsc, true},
    {9 * kSecond + 200 * kMilli, porutanga_test::kKeyEsc, false}};
// Or out through the boss screen: ESC as soon as the game has begun, XFER
// on the fake prompt.
const std::vector<ScriptHost::Event> kOutThroughTheBossScreen = {
    {300 * kMilli, porutanga_test::kKeyReturn, true},
    {350 * kMilli, porutanga_test::kKeyEsc, true},
    {500 * kMilli, porutanga_test::kKeyReturn, false},
    {550 * kMilli, porutanga_test::kKeyEsc, false},
    {1 * kSecond, porutanga_test::kKeyXfer, true}};

WholeRun run_one_game(const char* command_line,
                      const std::vector<ScriptHost::Event>& keys = kOneGame) {
  pc98::Computer computer(pc98::Settings{});
  porutanga_test::Recorder recorder(pc98::machine_of(computer));
  computer.set_trace(&recorder);
  ScriptHost host(keys, 60 * kSecond);
  WholeRun run;
  const pc98::Memory& memory = pc98::machine_of(computer).memory();
  for (int v : kVectors) run.vectors_before.push_back(memory.vector(static_cast<uint8_t>(v)));
  run.result = computer.run(host, program_entry, command_line);
  computer.set_trace(nullptr);
  for (int v : kVectors) run.vectors_after.push_back(memory.vector(static_cast<uint8_t>(v)));
  run.mask_after = pc98::machine_of(computer).pic().mask();
  run.console = recorder.console();
  run.beeper_was_on = host.beeper_was_on;
  const uint8_t* chars = computer.panel().screen().chars;
  run.farewell_tilde = static_cast<uint16_t>(chars[2 * 10] << 8 | chars[2 * 10 + 1]);
  run.cursor_shown = computer.panel().screen().cursor.shown;
  run.keys_shown = pc98::machine_of(computer).console().function_keys_shown();
  return run;
}

TEST(Program, PlaysOneGameAndSaysFarewell) {
  const WholeRun run = run_one_game("");
  ASSERT_EQ(run.result.end, pc98::RunResult::End::Exit) << run.result.fault;
  EXPECT_EQ(run.result.status, 0);
  // Six steps up from row 12 put the ship on the roof band.
  EXPECT_EQ(game.ship_y, 6);
  EXPECT_EQ(game.score, 6);
  EXPECT_EQ(game.hiscore, 1000);
  EXPECT_TRUE(run.beeper_was_on);
  EXPECT_NE(run.console.find("SCORE:000060    HISCORE:010000"), std::string::npos);
  EXPECT_NE(run.console.find(kGameOver), std::string::npos);
  // Appended one by one: GCC 12 at -O2 takes a chain of + for a write past
  // the first string's small buffer (-Warray-bounds).
  std::string farewell(kFarewellPresented);
  farewell.append("\x1b[m\x1b[5;36m").append(kFarewellTeam);
  EXPECT_NE(run.console.find(farewell), std::string::npos);
  EXPECT_EQ(run.farewell_tilde, 0x0141);  // ～ of ばいばいき～ん！ at column 10
  EXPECT_TRUE(run.cursor_shown);
  EXPECT_TRUE(run.keys_shown);
}

TEST(Program, EitherWayOutPutsTheVectorsBack) {
  struct Case {
    const char* how;
    const std::vector<ScriptHost::Event>* keys;
  };
  for (const Case& c :
       {Case{"title screen ESC", &kOneGame}, Case{"boss screen XFER", &kOutThroughTheBossScreen}}) {
    SCOPED_TRACE(c.how);
    const WholeRun run = run_one_game("", *c.keys);
    ASSERT_EQ(run.result.end, pc98::RunResult::End::Exit) << run.result.fault;
    EXPECT_EQ(run.result.status, 0);
    EXPECT_NE(run.console.find(kFarewellTeam), std::string::npos);
    for (size_t i = 0; i < std::size(kVectors); ++i) {
      EXPECT_EQ(run.vectors_after[i], run.vectors_before[i]) << "vector " << kVectors[i];
    }
    EXPECT_EQ(run.mask_after, 0x3D);  // the tick and the retrace closed again
  }
  // The boss screen was really shown on the way out.
  EXPECT_NE(run_one_game("", kOutThroughTheBossScreen).console.find("A:\\>"), std::string::npos);
}

TEST(Program, SoundOffKeepsTheBeeperSilentAndRunsRepeat) {
  const WholeRun first = run_one_game("-s");
  const uint32_t state = random_state;
  const WholeRun second = run_one_game("-s");
  EXPECT_EQ(first.result.status, 0);
  EXPECT_FALSE(first.beeper_was_on);
  EXPECT_EQ(first.console, second.console);
  EXPECT_EQ(random_state, state);
}

}  // namespace
}  // namespace porutanga
