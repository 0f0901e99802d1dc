// The one place where the game reads the machine itself rather than
// through a binding: the blue graphics plane under the ship.
#pragma once

#include <cstdint>

namespace porutanga {

// The plane that holds bit 0 (blue) of every graphics dot; white sets it.
constexpr uint16_t kGraphicsBlueSegment = 0xA800;
constexpr uint16_t kGraphicsLineBytes = 80;
constexpr uint16_t kDotLinesPerTextRow = 16;

// The word at `offset` of the blue graphics plane.
uint16_t blue_plane_word(uint16_t offset);

}  // namespace porutanga
