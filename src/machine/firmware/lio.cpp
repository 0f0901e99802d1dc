#include "machine/firmware/lio.hpp"

#include "machine/machine.hpp"

namespace pc98 {

void install_lio_rom(Machine& /*machine*/) {}

}  // namespace pc98
