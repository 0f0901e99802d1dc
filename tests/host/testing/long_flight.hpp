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
  if (!loaded.ok()) {
    ADD_FAILURE() << loaded.error().message;
    return std::nullopt;
  }
  Scenario scenario = *std::move(loaded);
  drop_dumps(scenario);
  return scenario;
}

}  // namespace host::testing
