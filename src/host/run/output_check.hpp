// Before a run starts, every file it would write is held against the files
// it reads and against each other: an output that is the script (or the
// replay) would destroy it, and two outputs in one file would leave only
// the last. Both are refused before anything is written.
#pragma once

#include <string>
#include <vector>

#include "host/common/result.hpp"

namespace host {

struct RunFile {
  std::string label;  // how a message names it: "--trace t.txt", "the script s.scn"
  std::string name;   // the path as given
};

// An error, the line that says which output would overwrite what, when
// one would.
// Files are the same when they are one file on disk (device and inode, as
// a symlink or another spelling reaches them), or, not there yet, the same
// name in the same folder. Devices, FIFOs and the like are written in
// place, never replaced: several outputs may share one (/dev/null,
// /dev/stdout).
Result<> check_overwritten(const std::vector<RunFile>& inputs, const std::vector<RunFile>& outputs);

}  // namespace host
