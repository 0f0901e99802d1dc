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

// Async-signal-safe: unlink() and rename() only. A file held to be kept
// (a recording written aside while it replaces an older one) is renamed
// into place instead: what it holds is the run so far, in whole lines.
void remove_temp_files();

// A name for a temporary file in the folder of `path`, so that renaming it
// there stays on one file system; short, so that a `path` whose own name
// is as long as a name can be still has one.
std::string temp_name_beside(const std::string& path);

// A named temporary file for as long as it lives: unlinked by an ending
// signal meanwhile. Without a free slot the file is simply not watched.
class TempFileSlot {
 public:
  TempFileSlot() = default;
  ~TempFileSlot() { release(); }
  TempFileSlot(const TempFileSlot&) = delete;
  TempFileSlot& operator=(const TempFileSlot&) = delete;

  // `keep_as`, when not empty: where an ending signal puts the file
  // instead of removing it.
  void hold(const std::string& path, const std::string& keep_as = {});
  // From now on an ending signal renames the file to `path` instead.
  void keep_as(const std::string& path);
  // The file has been renamed or removed: nothing left to clean.
  void release();

 private:
  int slot_ = -1;
};

}  // namespace host
