// What the machine's screen looks like to a person, for the hosts that fit
// what they show around the picture to it. Judged from what the machine
// shows alone (text and graphics memory, palette, cursor), never from the
// program's variables.
#pragma once

#include "machine/host.hpp"

namespace host {

// Whether nothing but an idle DOS prompt is on the screen, as the game's
// boss key leaves it: the cursor shown just after a prompt such as "A:\>"
// (a drive letter, a colon, a path beginning with a backslash, ">"), no
// other text on rows 0..23 (row 24 is the function-key line, shown or
// not), and no graphics in sight. Hosts that show more than the picture (a
// window's title, the page's title, icon, buttons and help) then show a
// face as plain as the prompt's, and their own again once it has gone.
bool shows_idle_prompt(const pc98::Screen& screen);

// The title a host shows while the prompt stands: neither the game's name
// nor anything else a passer-by would look at twice.
constexpr char kNeutralTitle[] = "MS-DOS Prompt";

// Whether the graphics screen shows anything: shown, with dots drawn in a
// palette number that is not black, or a background that is not. The
// title screen clears the graphics; a game draws its cave at once.
bool graphics_in_sight(const pc98::Screen& screen);

}  // namespace host
