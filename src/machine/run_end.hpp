// How a run ends from inside the machine: thrown where it happens, caught
// where the Computer runs the program.
#pragma once

#include <stdexcept>

namespace pc98 {

// The program ended through DOS (exit with a status).
struct ProgramExit {
  int status;
};
// The host switched the machine off.
struct PowerOff {};
// The program led the machine somewhere no PC-9801 would go.
class MachineFault : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace pc98
