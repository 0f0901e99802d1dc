// How to play, in one line, for a host to show where it has room until the
// first game has started: the ship climbs into the roof within half a
// second of RETURN unless SPACE is held.
#pragma once

namespace host {

constexpr char kPlayHint[] = "Hold SPACE to sink, let go to climb; \xE2\x86\x92 fires; ESC hides";

}  // namespace host
