// What the hosts' tests do with a host as the machine would: ask it to go
// on and move the panel's clock to where it got, play the game on it and
// keep its trace, and make a player from a script's text.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "game/game.hpp"
#include "host/run/player.hpp"
#include "host/run/scenario.hpp"
#include "host/testing/fake_panel.hpp"
#include "machine/host.hpp"

namespace host::testing {

// Asks `host` to go on to `target`, then moves the panel's clock there.
inline uint64_t step(pc98::Host& host, FakePanel& panel, uint64_t target) {
  const uint64_t reached = host.advance(panel, target);
  EXPECT_LE(reached, target);
  EXPECT_GT(reached, panel.now_);
  panel.now_ = reached;
  return reached;
}

inline ScenarioPlayer player_for(const std::string& text) {
  auto parsed = parse_scenario(text, "t.scn");
  if (!parsed) ADD_FAILURE() << parsed.error().message;
  return ScenarioPlayer(*parsed);
}

// One TraceEvent as a comparable value.
using Event = std::tuple<uint64_t, int, uint16_t, uint16_t, uint16_t>;

class Trace final : public pc98::TraceSink {
 public:
  void trace(const pc98::TraceEvent& e) override {
    events.emplace_back(e.time, static_cast<int>(e.kind), e.a, e.b, e.value);
  }
  std::vector<Event> events;
};

struct GameRun {
  std::vector<Event> events;
  std::string screen;  // the text VRAM's characters at the end
  pc98::RunResult::End end;
};

// The game on a fresh machine with the default settings, run on `host`.
inline GameRun run_game(pc98::Host& host) {
  Trace trace;
  pc98::Computer computer{pc98::Settings{}};
  computer.set_trace(&trace);
  const pc98::RunResult result = computer.run(host, porutanga::program_entry, "");
  const uint8_t* chars = computer.panel().screen().chars;
  return GameRun{std::move(trace.events), std::string(chars, chars + pc98::kTextBytes), result.end};
}

}  // namespace host::testing
