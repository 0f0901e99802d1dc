// Carries out a scenario's commands on a machine's panel as machine time
// reaches them. The headless runner drives it on the virtual clock; the
// window and terminal hosts can drive it against the real clock.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/run/recording.hpp"
#include "host/run/scenario.hpp"
#include "machine/host.hpp"

namespace host {

class ScenarioPlayer {
 public:
  explicit ScenarioPlayer(Scenario scenario);

  // The time of the next timed command, pc98::kNever when none is left or
  // the scenario has ended the run.
  uint64_t next_time() const;
  // The time of the next timed command when it is the one that ends the
  // run, pc98::kNever otherwise.
  uint64_t next_end() const;
  // Carries out every timed command due by `time`, in order; stops at `end`
  // (which powers the machine off) and at a dump that cannot be written,
  // which powers it off too and fails this call and every later one
  // (false; error() says which line).
  bool run_due(pc98::Panel& panel, uint64_t time);
  // A host's advance() on the virtual clock: carries out what the machine
  // ran past, then lets it go on to `target`, the next command or `limit`,
  // whichever comes first (at least 1 ns, up to `target`), and carries out
  // what is due there. The machine time reached; `target` when what was
  // due at once failed (failed() says so).
  uint64_t advance(pc98::Panel& panel, uint64_t target, uint64_t limit = pc98::kNever);
  // Where a host lets the machine go from `now` towards `target` once what
  // was due by `now` has run: the next command or `limit`, whichever comes
  // first, at least 1 ns on and never past `target`. The headless runner
  // and the real-time hosts meet the program at the same points by it.
  uint64_t stop_for(uint64_t now, uint64_t target, uint64_t limit) const;
  // The commands at "exit", on the final state.
  bool run_at_exit(const pc98::Panel& panel);

  // Keys the script presses go through the recorder too, so that a
  // scripted live run can be recorded and replayed.
  void set_recorder(Recorder* recorder) { recorder_ = recorder; }

  bool ended() const { return ended_; }
  // A timed dump could not be written.
  bool failed() const { return failed_; }
  const std::string& error() const { return error_; }
  // One message for each dump that the run never reached; `exited` says
  // whether the commands at exit ran.
  std::vector<std::string> unreached(uint64_t run_end, bool exited) const;
  // Lines that this build cannot carry out (png without the renderer).
  std::vector<std::string> unsupported() const;

 private:
  bool dump(const pc98::Panel& panel, const ScenarioCommand& command);
  // The next command read into next_, when there is one left.
  void read_next();

  Scenario scenario_;
  // The command to carry out next, when has_next_, read from the list up
  // to after_.
  ScenarioCommand next_;
  bool has_next_ = false;
  CommandList::Place after_;
  bool ended_ = false;
  bool failed_ = false;
  std::string error_;
  Recorder* recorder_ = nullptr;
};

}  // namespace host
