/*
 * Reads the graphics word that wall_at tests for a collision.
 */
#include "game/platform.hpp"

#include "machine/services.hpp"

namespace porutanga {

uint16_t blue_plane_word(uint16_t offset) { return pc98::peekw(kGraphicsBlueSegment, offset); }

}  // namespace porutanga
