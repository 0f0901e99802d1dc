// One run, from the options to the exit status, the same for every host
// (headless, terminal, window, the page, and any later one): the script or
// recording with its settings taken into the options, the trace and the
// recording (run_files.hpp), the machine, --wav, and the end of the run
// (outcome.hpp), said and printed alike whichever host played it.
//
// A host plugs in as a RunHost: it gets ready once the options are final,
// hands over the pc98::Host the machine runs with, and gives the screen back
// at the end; where its words go is its choice too (the page shows them).
// No output is opened before the host is up, so that a run that cannot
// start leaves a recording it was to replace as it was.
#pragma once

#include <string>

#include "host/cli/options.hpp"
#include "host/common/result.hpp"
#include "host/run/outcome.hpp"
#include "host/run/run_files.hpp"
#include "machine/host.hpp"

namespace host {

class RunHost {
 public:
  virtual ~RunHost() = default;
  // The options are final (a recording's settings in them), the script
  // loaded and the outputs checked, none opened yet: whether the host can
  // play here (a window opened); false when it cannot, having said why.
  virtual bool prepare(const Options& /*options*/, RunFiles& /*files*/) { return true; }
  // The outputs are open too; the machine's timer clock is
  // `timer_clock_hz`. Gets ready to play (the terminal taken); false when
  // it cannot, having said why.
  virtual bool open(const Options& options, RunFiles& files, double timer_clock_hz) = 0;
  // The machine's host for the run, once open.
  virtual pc98::Host& machine_host() = 0;
  // The machine has stopped with `result`, `panel` as it stands: the host
  // plays out its sound and gives its screen back.
  virtual void close(const pc98::RunResult& /*result*/, pc98::Panel& /*panel*/) {}
  // Switched off by the person (closed the window, the stop key): their
  // "enough", so nothing is left unreached and nothing printed.
  virtual bool switched_off() const { return false; }
  // The script reached --max-time before it ended the run.
  virtual bool timed_out() const { return false; }
  // A line for the person about the run (standard error).
  virtual void say(const std::string& line);
  // How the run ended, its status final; a run refused before it started
  // ends Refused with no screen. Prints the screen's rows on standard
  // output.
  virtual void ended(const Outcome& outcome);
};

// Runs the program at `entry` on `host` under `given` with `script`;
// returns the executable's exit status.
int run_session(const Options& given, RunScript script, RunHost& host, pc98::ProgramEntry entry);
inline int run_session(const Options& given, const std::string& script, RunHost& host,
                       pc98::ProgramEntry entry, const std::string& script_name = {}) {
  return run_session(given, RunScript{script, script_name, {}}, host, entry);
}

// Whether a run under `given` with `script` can start as far as its
// options and files go, refused in run_session's words (the last line it
// would say) without opening anything: for a host that must answer before
// the run begins (a frontend loading content).
Result<> check_run(const Options& given, RunScript script);

}  // namespace host
