// How a run ends, in the executable's words: its exit status, the lines it
// says on standard error and the text it leaves on standard output. Every
// host ends a run through here, so that a script or a replay ends the same
// way whichever host played it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/run/player.hpp"
#include "machine/host.hpp"

namespace host {

// What the host knows about the run's end besides the machine's result.
struct RunEnd {
  ScenarioPlayer* player = nullptr;  // the run's script, if it had one
  // The person switched the machine off (closed the window, the stop key):
  // their "enough", so nothing is left unreached and nothing is printed.
  bool switched_off = false;
  bool timed_out = false;  // machine time reached --max-time
  uint64_t max_time = 0;
};

struct Outcome {
  enum class How {
    Exit,     // the program exited (status: its own)
    Fault,    // the machine faulted
    Refused,  // the script could not be carried out (a dump not written)
    Timeout,  // --max-time passed before the program exited
    Stopped,  // switched off by the person
    Ended,    // switched off by the script's end
  };
  How how = How::Ended;
  int status = 0;
  std::vector<std::string> messages;  // one line each, for say()
  std::string screen;                 // the text screen's non-empty rows, to print
};

// Decides the outcome; when the program exited, this carries out the
// script's commands at exit on the final state of `panel`.
Outcome end_of_run(const pc98::RunResult& result, const pc98::Panel& panel, const RunEnd& end);

// The outcome's name for the browser page: "exit", "fault", "refused",
// "timeout", "stopped" or "ended".
const char* how_name(Outcome::How how);

}  // namespace host
