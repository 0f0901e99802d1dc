// What a run opens from the options before the machine starts: the script
// (whose recorded settings go into the options), the trace file and the
// recording. run_session (host/run/session.hpp) opens them for every host,
// so that the hosts refuse the same bad input with the same words.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/cli/options.hpp"
#include "host/common/say.hpp"
#include "host/common/trace_file.hpp"
#include "host/run/player.hpp"
#include "host/run/recording.hpp"
#include "host/run/scenario.hpp"

namespace host {

// What a run plays, when anything: a script file, or one already loaded
// (a frontend's content, handed over in memory).
struct RunScript {
  std::string path;                // a file; none when empty
  std::string name;                // names it in messages; empty: its path
  std::optional<Scenario> loaded;  // in place of a file
};

struct RunFiles {
  std::optional<ScenarioPlayer> player;  // when there is a script
  TraceFile trace;                       // open when options.trace_file is set
  Recorder recorder;                     // open when options.record_file is set
  // Each failed write of the trace or the recording, as it was said.
  std::vector<std::string> write_errors;
  // Where what is wrong is said, a line each.
  std::function<void(const std::string&)> say = host::say;
};

// Opens `script` (or takes it as loaded) and takes a recording's settings
// into `options`; an
// output that would overwrite the script or another output, or that cannot
// be written, is refused. Nothing is written yet. On failure it has said
// why in one line (files.say) and returns false.
bool open_run_files(Options& options, RunScript script, RunFiles& files);

// Opens the trace and the recording, once the host is up (its window open,
// its terminal checked), right before the machine starts, so that a run
// that cannot start has touched no output: a recording it was to replace
// stays as it was. On failure it has said why and returns false. A write
// that fails later in the run says so at once, in one line.
bool start_run_files(const Options& options, RunFiles& files);

// After the run (the recording finished): finishes the trace. A trace or a
// recording that could not be written turns a good status into 2; returns
// the status.
int close_run_files(const Options& options, RunFiles& files, int status);

}  // namespace host
