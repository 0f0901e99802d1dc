/*
 * Turns gamepad inputs into held keys from a fixed table and two thresholds; the only state,
 * whether an axis was held before, is kept by the caller.
 */
#include "host/common/gamepad_keys.hpp"

#include "host/common/keys.hpp"

namespace host {

namespace {

constexpr PadMapping kMappings[] = {
    {PadInput::kA, kKeySpace, "A"},
    {PadInput::kDpadDown, kKeySpace, "d-pad down"},
    {PadInput::kLeftStickDown, kKeySpace, "left stick down"},
    {PadInput::kB, kKeyRight, "B"},
    {PadInput::kRightTrigger, kKeyRight, "right trigger"},
    {PadInput::kStart, kKeyReturn, "Start"},
    {PadInput::kBack, kKeyEsc, "Back/Select"},
    {PadInput::kY, kKeyXfer, "Y"},
};
// Checks the number of rows, not that each input has one, so an added input needs its own row
// here.
static_assert(std::size(kMappings) == kPadInputs);

}  // namespace

std::span<const PadMapping> pad_mappings() { return kMappings; }

uint8_t pad_key(PadInput input) {
  for (const PadMapping& m : kMappings) {
    if (m.input == input) return m.key;
  }
  return kKeySpace;
}

bool pad_axis_held(double travel, bool was_held) {
  // Between the two thresholds the previous answer stands: at 0.45 a held axis stays held and a
  // free one stays free.
  return travel >= (was_held ? kPadRelease : kPadPress);
}

const char* gamepad_help() {
  return R"(Gamepads (window, plugged in at any time): A, d-pad down or
left stick down hold SPACE; B or right trigger hold RIGHT (fire); Start is
RETURN, Back/Select ESC, Y XFER.
)";
}

}  // namespace host
