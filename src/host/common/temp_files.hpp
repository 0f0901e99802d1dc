// Temporary files that an ending signal must not leave behind. While one
// is named on disk it holds a slot here; the handler of the signals that
// end the process (SIGTERM, SIGHUP, SIGINT, ...) unlinks every named slot
// and then lets the signal do what it would have done.
#pragma once

#include <string>

namespace host {

// Installs the handler for the ending signals (once; later calls do
// nothing). A host that installs its own handlers for them (the terminal)
// calls remove_temp_files() from those.
void remove_temp_files_on_ending_signals();

// Async-signal-safe: unlink() only.
void remove_temp_files();

// A named temporary file for as long as it lives: unlinked by an ending
// signal meanwhile. Without a free slot the file is simply not watched.
class TempFileSlot {
 public:
  TempFileSlot() = default;
  ~TempFileSlot() { release(); }
  TempFileSlot(const TempFileSlot&) = delete;
  TempFileSlot& operator=(const TempFileSlot&) = delete;

  void hold(const std::string& path);
  // The file has been renamed or removed: nothing left to clean.
  void release();

 private:
  int slot_ = -1;
};

}  // namespace host
