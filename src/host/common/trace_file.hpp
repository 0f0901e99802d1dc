// The --trace file: one line for every seam-1 event of the program.
//
//   TIME EVENT    TIME in whole microseconds of machine time; EVENT one of
//   in PPPP=VV, out PPPP=VV, int NN ax=XXXX bx=XXXX cx=XXXX dx=XXXX ds=XXXX
//   es=XXXX, irq N, cli, sti, wb SSSS:OOOO=VV, ww SSSS:OOOO=VVVV, exit S
//   (hex upper case without suffix; N and S in decimal).
#pragma once

#include <string>

#include "host/common/atomic_file.hpp"
#include "machine/host.hpp"

namespace host {

// The line of one event, without its line break.
std::string format_trace_event(const pc98::TraceEvent& event);

class TraceFile final : public pc98::TraceSink {
 public:
  // Creates the file (under a temporary name until finish()); an empty
  // result means success.
  std::string open(const std::string& path);
  void trace(const pc98::TraceEvent& event) override;
  // Writes what is left and puts the file in place.
  std::string finish();

 private:
  AtomicFile file_;
  std::string pending_;
};

}  // namespace host
