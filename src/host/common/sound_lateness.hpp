// How late a real-time host may hand the beeper's changes to the sound
// device while the beeper sounds, however the device asks: the wake plan
// keeps to it where the device does not say when it next needs them
// (host/run/wake_plan.hpp), and the device's stream renders far enough
// behind the clock for it (host/audio/beeper_stream.hpp).
#pragma once

#include <cstdint>

#include "machine/host.hpp"

namespace host {

// Longer than the PC-9801's frame (17.73 ms), so that the retrace always
// comes first.
constexpr uint64_t kSoundingLate = 18 * pc98::kNanosPerMilli;

}  // namespace host
