// Scenario scripts: keys and dumps at machine times.
//
//   # a comment
//   WHEN COMMAND [ARGUMENTS]
//
// WHEN is machine time since power-on ("0", "1500ms", "2.5s", "1m"),
// "+80ms" after the previous line's time, or "exit" for when the program
// exits. The same format drives the headless runner on the virtual clock
// and the window and terminal hosts (--script) against the real clock.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/common/result.hpp"
#include "host/run/command_list.hpp"

namespace host {

// "0 set NAME VALUE": a setting that decides the run, as a recording keeps
// it (format, timer-clock, dos-memory, start-time, program).
struct ScenarioSetting {
  std::string name;
  std::string value;  // the rest of the line
  int line = 0;
};

// The version of the recording format this build writes and reads (and
// every older one): 2 added "made-by" and "timing".
constexpr int kRecordingFormat = 2;

struct Scenario {
  std::string file_name;  // for messages, as quote_name() shows it
  std::vector<ScenarioSetting> settings;
  // In the order they are carried out: by time, and at the same time in the
  // order of the script (a tap's release in its own line's place); the
  // commands at exit last.
  CommandList commands;
  // A recording that does not say how its run ended stops one grace period
  // after its last event; this says so (empty for every other script).
  std::string cut_short;
};

// An error is one line, "FILE:LINE: what".
Result<Scenario> parse_scenario(std::string_view text, const std::string& file_name);
// Reads and parses a script file; an unreadable file is an error too.
// `name` names it in messages (empty: its path).
Result<Scenario> load_scenario(const std::string& path, const std::string& name = {});

const char* op_name(ScenarioCommand::Op op);

// The commands that write a dump of the screen.
bool is_dump(ScenarioCommand::Op op);
// The script without its dumps: its keys alone, for a run that is not there
// to check the screen at those moments.
void drop_dumps(Scenario& scenario);

// The largest script (a recording is one) read, in every host: an hour of
// play records about a megabyte. What it parses into is held at once, at
// most about one and a half times its size (command_list.hpp).
constexpr uint64_t kMaxScriptBytes = 64ULL * 1024 * 1024;

constexpr uint64_t kDefaultTapHold = 100 * 1000 * 1000;         // 100 ms
constexpr uint64_t kCutRecordingGrace = 1000ull * 1000 * 1000;  // 1 s

}  // namespace host
