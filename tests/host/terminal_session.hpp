// Running the terminal host for real in the tests: this test executable
// doubles as a driver that calls host::run_terminal when it is started with
// PORUTANGA_TERMINAL_DRIVER set to the host options (space separated). The
// pseudo-terminal and tmux tests start it that way.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

namespace host::term::testing {

constexpr char kDriverVariable[] = "PORUTANGA_TERMINAL_DRIVER";
// Set to "terminate" or "segv", the driver crashes that way at the first
// sound of the game, to see the terminal restored after a crash.
constexpr char kCrashVariable[] = "PORUTANGA_TERMINAL_DRIVER_CRASH";

// This executable's path.
std::string self_path();

// A shell command that runs the driver with `options` (the tmux tests).
std::string driver_command(const std::string& options);

// The machine's text screen, decoded, after running the program with the
// given key taps (key code, press time, release time, all in ms of machine
// time) until `until_ms` or its exit; the reference the tests compare the
// terminal against.
struct Tap {
  const char* key;
  int press_ms;
  int release_ms;
};
struct Reference {
  std::vector<std::string> rows;  // 25 decoded rows
  std::string final_rows;         // the non-empty rows, as printed at exit
  std::string cells;              // the graphics cells (see the headless dumps)
  bool exited = false;
};
Reference reference_run(std::initializer_list<Tap> taps, int until_ms);

}  // namespace host::term::testing
