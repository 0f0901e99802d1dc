// F12 in the window: the 640 x 400 picture as a PNG file in the current
// directory, porutanga-YYYYMMDD-HHMMSS.png, never over an existing file.
#pragma once

#include "machine/host.hpp"

namespace host {

// Says on standard error which file it wrote, or why it could not.
void take_screenshot(const pc98::Panel& panel);

}  // namespace host
