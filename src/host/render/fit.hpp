// Where the picture goes on a desktop, in a window or on a screen: the
// whole-number scale it is drawn at and the rectangle it is shown in.
//
// The picture is first scaled by a whole number (the Scaler), which keeps
// every dot a sharp block; with Fit::kFill that picture is then fitted
// smoothly to the largest rectangle of its shape the window holds, so only
// the remainder is ever blended. Fit::kInteger shows the whole-number
// picture as it is, with black around it. A window smaller than the
// picture at scale 1 shrinks it, either way, keeping its shape.
#pragma once

#include "host/common/player_settings.hpp"

namespace host {

struct Size {
  int width = 0;
  int height = 0;
  bool operator==(const Size&) const = default;
};

struct Rect {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const Rect&) const = default;
};

// The picture at whole-number scale `scale`, as the Scaler makes it.
Size picture_size(int scale, bool four_by_three);

// The first window's scale: the largest whole number whose picture, with
// the window's `decorations` (title bar and borders) around it, fits the
// `usable` part of the desktop; 1 when none does.
int first_scale(Size usable, Size decorations, bool four_by_three);

// The first window's size: the size the player left it at (made to fit the
// desktop if it has shrunk since), else the picture at the scale asked for,
// else with Fit::kFill the largest window of the picture's shape that fits
// (largest_window), else the picture at the largest scale that fits
// (first_scale).
Size first_window_size(const PlayerSettings& settings, Size usable, Size decorations);

// The largest window of the picture's shape (4:3, or 640 x 400's) inside
// `space`, which is the window's own room, its decorations left out.
Size largest_window(Size space, bool four_by_three);

struct Placement {
  int scale = 1;  // the Scaler's
  Rect target;    // where that picture is shown, scaled to this size
  // The picture leaves parts of the window to be painted black.
  bool bars(Size window) const {
    return target.x > 0 || target.y > 0 || target.width < window.width ||
           target.height < window.height;
  }
  bool operator==(const Placement&) const = default;
};

Placement place(Size window, bool four_by_three, Fit fit);

}  // namespace host
