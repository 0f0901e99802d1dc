// The keys a new player needs, in one line: --help (and with it the manual
// page) opens with it, and the window shows it under the title screen
// until the first game has started.
#pragma once

namespace host {

constexpr char kHowToPlay[] = "hold SPACE to sink, let go to climb; → fires; ESC hides";

}  // namespace host
