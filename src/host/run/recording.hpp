// Recording a run as a scenario script, and taking a recording's settings
// back when it is replayed.
//
// A recording is a scenario: a header comment, the settings that decide the
// run ("0 set ..."), every key press and release at the machine time the
// host applied it, then "exit" or "TIME end". The game never seeds its
// random numbers, so these alone decide everything the machine shows.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "host/cli/options.hpp"
#include "host/common/output_error.hpp"
#include "host/common/result.hpp"
#include "host/common/temp_files.hpp"
#include "host/run/scenario.hpp"
#include "machine/host.hpp"

namespace host {

// Takes the scenario's settings into `options`. A setting the command line
// gave differently cannot reproduce the run: that is an error naming the
// script's line.
Result<> apply_settings(const Scenario& scenario, Options& options);

// The line to say when the recording was made on a build whose machine
// timing (pc98::kTimingRevision) is not this one's; empty when it is, and
// for recordings from before they said.
std::string timing_note(const Scenario& scenario);

class Recorder {
 public:
  Recorder() = default;
  ~Recorder();
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;

  // Creates FILE (aside, when it replaces a file: renamed into place by
  // finish(), and by an ending signal) and writes the header and the
  // settings of `options`, or says why it cannot. Left
  // without finish(), nothing of it stays: neither the file written aside
  // nor a new file that recorded no key. The file holds whole lines
  // only: the first write that fails takes back what it wrote of its line,
  // is told to `report` at once, and nothing more is recorded (a recording
  // with a hole would replay another game); the run goes on.
  Result<> open(const std::string& path, const Options& options, const std::string& version,
                OutputErrorReport report = {});
  bool active() const { return fd_ >= 0; }
  // A write failed (and was reported).
  bool failed() const { return failed_; }

  // Sets a key on the panel and records it when its state changes: every
  // key a recording host applies goes through here. `at` is the machine
  // time the host returns from its advance with, the time the machine sees
  // the key.
  void set_key(pc98::Panel& panel, uint8_t code, bool held, uint64_t at);
  void release_all_keys(pc98::Panel& panel, uint64_t at);
  // How the run ended.
  void finish(const pc98::RunResult& result, uint64_t time);

 private:
  void line(const std::string& text);
  // `part`: the bytes of the failed line that did reach the file.
  void fail(const std::string& why, size_t part);
  void close();
  std::string path_;    // as given, for messages
  std::string target_;  // where it lands
  std::string temp_;    // written aside while it replaces an older file
  TempFileSlot slot_;
  bool created_ = false;   // a new file, under its own name
  bool finished_ = false;  // finish() wrote how the run ended
  bool events_ = false;    // a key was recorded
  uint64_t written_ = 0;   // bytes, up to kMaxScriptBytes
  int fd_ = -1;
  bool failed_ = false;
  OutputErrorReport report_;
  uint64_t last_ = 0;
};

// A machine time as a recording writes it: seconds with nine decimals,
// exact and readable.
std::string recording_time(uint64_t ns);

}  // namespace host
