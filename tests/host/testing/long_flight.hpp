// The long recorded flight's keys, its dumps left out (those are the replay
// test's): a whole game in play for the tests that follow a run frame by
// frame. Empty, with the failure reported, when it cannot be read.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "host/run/player.hpp"
#include "host/run/scenario.hpp"
#include "machine/host.hpp"

namespace host::testing {

inline std::optional<Scenario> long_flight_keys() {
  const char* source = std::getenv("PORUTANGA_SOURCE_DIR");
  if (source == nullptr) {
    ADD_FAILURE() << "PORUTANGA_SOURCE_DIR is set by the test runner";
    return std::nullopt;
  }
  auto loaded = load_scenario(std::string(source) + "/tests/replays/long-flight.scn");
  if (!std::holds_alternative<Scenario>(loaded)) {
    ADD_FAILURE() << std::get<ScenarioError>(loaded).message;
    return std::nullopt;
  }
  Scenario scenario = std::get<Scenario>(std::move(loaded));
  std::erase_if(scenario.commands, [](const ScenarioCommand& c) {
    using Op = ScenarioCommand::Op;
    return c.op == Op::Text || c.op == Op::Attrs || c.op == Op::Cells || c.op == Op::Png;
  });
  return scenario;
}

// A host's advance() with no clock: the script's commands run at their
// machine times, and the machine goes on to its next event or command.
inline uint64_t advance_by_script(ScenarioPlayer& player, pc98::Panel& panel, uint64_t target) {
  const uint64_t now = panel.now();
  if (!player.run_due(panel, now)) return target;
  uint64_t reached = std::min(target, player.next_time());
  if (reached <= now) reached = std::min(target, now + 1);
  player.run_due(panel, reached);
  return reached;
}

}  // namespace host::testing
