// How late a real-time host hands the beeper's changes to the sound device
// while the beeper sounds: the wake plan keeps to it (host/run/wake_plan.hpp)
// and the device's stream renders far enough behind the clock for it
// (host/audio/beeper_stream.hpp).
#pragma once

#include <cstdint>

#include "machine/host.hpp"

namespace host {

// Longer than the PC-9801's frame (17.73 ms), so that the retrace always
// comes first.
constexpr uint64_t kSoundingLate = 18 * pc98::kNanosPerMilli;

}  // namespace host
