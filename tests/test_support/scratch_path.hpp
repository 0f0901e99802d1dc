// Where a test puts a file of its own: in the temporary folder, under a
// name that carries this process's id. The debug and the sanitizer suites
// of several checkouts may run at the same time on one machine, and a
// fixed name would let one test remove or replace another's file.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>

namespace porutanga_test {

inline std::filesystem::path scratch_path(const std::string& name) {
  return std::filesystem::temp_directory_path() /
         ("porutanga-" + std::to_string(::getpid()) + "-" + name);
}

}  // namespace porutanga_test
