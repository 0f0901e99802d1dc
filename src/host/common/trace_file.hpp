// The --trace file: one line for every seam-1 event of the program.
//
//   TIME EVENT    TIME in whole microseconds of machine time; EVENT one of
//   in PPPP=VV, out PPPP=VV, int NN ax=XXXX bx=XXXX cx=XXXX dx=XXXX ds=XXXX
//   es=XXXX, irq N, cli, sti, wb SSSS:OOOO=VV, ww SSSS:OOOO=VVVV, exit S
//   (hex upper case without suffix; N and S in decimal).
#pragma once

#include <string>

#include "host/common/atomic_file.hpp"
#include "host/common/output_error.hpp"
#include "host/common/result.hpp"
#include "machine/host.hpp"

namespace host {

// The line of one event, without its line break.
std::string format_trace_event(const pc98::TraceEvent& event);

class TraceFile final : public pc98::TraceSink {
 public:
  // Creates the file (with no name until finish()). The first write that
  // fails is told to `report` at once; the run goes on, and finish() fails.
  Result<> open(const std::string& path, OutputErrorReport report = {});
  void trace(const pc98::TraceEvent& event) override;
  // Writes what is left and puts the file in place (a failure has been
  // reported by then too).
  Result<> finish();

 private:
  void write_pending();
  AtomicFile file_;
  std::string pending_;
  OutputErrorReport report_;
  bool reported_ = false;
};

}  // namespace host
