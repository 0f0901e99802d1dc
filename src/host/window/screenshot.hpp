// F12 in the window: the 640 x 400 picture as a PNG file,
// porutanga-YYYYMMDD-HHMMSS.png, never over an existing file, in the
// user's pictures folder: XDG_PICTURES_DIR as xdg-user-dirs names it in
// $XDG_CONFIG_HOME/user-dirs.dirs (~/.config/user-dirs.dirs), else
// ~/Pictures where it is a folder, else the home folder, else the current
// directory.
#pragma once

#include <string>
#include <string_view>

#include "machine/host.hpp"

namespace host {

// Says on standard error which file it wrote, or why it could not.
void take_screenshot(const pc98::Screen& screen);

// The pictures folder a user-dirs.dirs file's text names, "$HOME/..." as
// in `home`; empty when it names none.
std::string user_dirs_pictures(std::string_view text, const std::string& home);

// The folder screenshots go to, made when user-dirs.dirs names one that is
// missing; empty for the current directory.
std::string screenshot_folder(const char* xdg_config_home, const char* home);

}  // namespace host
