// One run of a program in the browser page.
#pragma once

#include <cstdint>

#include "host/run/scenario.hpp"
#include "machine/host.hpp"

namespace host::web {

// The largest script the page replays: the one bound of every host.
constexpr uint64_t kReplayLimitBytes = kMaxScriptBytes;

// `args`: the executable's command line without the program name, one
// argument a line (machine options such as --timer-clock and the DOS
// program's arguments; the rest is the page's business). `replay`: the
// path of a scenario script in the file system, empty for live play;
// `replay_name` names it in messages; its dumps are written into
// `dump_dir`. `speed`: machine seconds a wall-clock second for a replay
// (0 as fast as the page allows). Runs the program that starts at `entry`;
// returns the status the executable would exit with, and tells the page
// how the run ended.
// The gamepad's mapping (host/common/gamepad_keys.hpp) for the page, as
// JSON: {"press":P,"release":R,"keys":[{"name":"A","key":52},...]}.
const char* pad_table_json();

int run_in_page(const char* args, const char* replay, const char* replay_name, double speed,
                const char* dump_dir, pc98::ProgramEntry entry);

}  // namespace host::web
