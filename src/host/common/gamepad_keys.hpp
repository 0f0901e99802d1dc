// A gamepad's buttons as the game's keys, the same in every host that takes
// gamepads (the window through SDL, the browser through its Gamepad API):
//
//   A, d-pad down, left stick down   SPACE (held: the ship sinks)
//   B, right trigger                 → (fire)
//   Start                            RETURN (start a game, come back)
//   Back / Select                    ESC (the boss key)
//   Y                                XFER (end the program at the prompt)
//
// Each key is held while any input mapped to it is held, on any gamepad.
// SPACE and XFER share a key group, so A and Y together count as neither,
// as the keys would.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace host {

enum class PadInput : uint8_t {
  kA,
  kB,
  kY,
  kStart,
  kBack,
  kDpadDown,
  kLeftStickDown,
  kRightTrigger,
};
constexpr int kPadInputs = 8;

struct PadMapping {
  PadInput input;
  uint8_t key;       // the PC-9801 key code
  const char* name;  // as the help text and the page say it
};

std::span<const PadMapping> pad_mappings();

// The key an input holds.
uint8_t pad_key(PadInput input);

// How far a stick or trigger must go, of its full travel, to count as held;
// it lets go again below `kPadRelease`, so that a stick resting near the
// line does not flutter.
constexpr double kPadPress = 0.5;
constexpr double kPadRelease = 0.4;

// Whether an axis at `travel` (0..1 of full travel in the input's
// direction) holds its input, given whether it held it before.
bool pad_axis_held(double travel, bool was_held);

// One line per mapping, for --help and the README.
const char* gamepad_help();

}  // namespace host
