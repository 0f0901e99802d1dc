/*
 * Sizes are worked out here without touching any window. One search finds the largest whole-number
 * scale that fits, and one routine fits a shape into a space; the first window's size and the
 * picture's placement are both built from these two, so they agree on scale and proportions.
 */
#include "host/render/fit.hpp"

#include <algorithm>
#include <cstdint>

#include "host/render/render.hpp"
#include "host/render/scale.hpp"

namespace host {

namespace {

bool fits(Size picture, Size space) {
  return picture.width <= space.width && picture.height <= space.height;
}

// The largest whole number whose picture fits `space`, at least 1.
int largest_scale(Size space, bool four_by_three) {
  // Scale 1 is taken untested, so a space too small, or even negative, still gives 1; callers must
  // check the fit themselves.
  int scale = 1;
  while (scale < kMaxScale && fits(picture_size(scale + 1, four_by_three), space)) ++scale;
  return scale;
}

// The largest rectangle of `shape`'s proportions inside `space`, centred.
Rect fitted(Size shape, Size space) {
  int width = space.width;
  // Full width is tried first, and height limits only if that is too tall: 4:3 in 1920 x 1080
  // gives height 1440, so it becomes 1440 x 1080 at x = 240. The 64-bit product cannot overflow.
  int height = static_cast<int>(int64_t{width} * shape.height / shape.width);
  if (height > space.height) {
    height = space.height;
    width = static_cast<int>(int64_t{height} * shape.width / shape.height);
  }
  return Rect{(space.width - width) / 2, (space.height - height) / 2, width, height};
}

}  // namespace

Size picture_size(int scale, bool four_by_three) {
  return Size{kFrameWidth * scale, (four_by_three ? kAspectLines : kFrameHeight) * scale};
}

int first_scale(Size usable, Size decorations, bool four_by_three) {
  const Size space{usable.width - decorations.width, usable.height - decorations.height};
  return largest_scale(space, four_by_three);
}

Size first_window_size(const PlayerSettings& settings, Size usable, Size decorations) {
  const bool four_by_three = settings.aspect == Aspect::k4to3;
  const Size space{std::max(1, usable.width - decorations.width),
                   std::max(1, usable.height - decorations.height)};
  if (settings.window_width > 0 && settings.window_height > 0) {
    // Each side is limited on its own, so the picture's shape may be lost here.
    return Size{std::min(settings.window_width, space.width),
                std::min(settings.window_height, space.height)};
  }
  if (settings.scale == kAutoScale && settings.fit == Fit::kFill) {
    // The picture fills whatever window it gets, so the first one is as
    // large as the desktop holds, in the picture's shape.
    return largest_window(space, four_by_three);
  }
  // A scale asked for is not checked against the desktop.
  const int scale = settings.scale != kAutoScale ? settings.scale
                                                 : first_scale(usable, decorations, four_by_three);
  return picture_size(scale, four_by_three);
}

Size largest_window(Size space, bool four_by_three) {
  const Rect fit = fitted(picture_size(1, four_by_three), space);
  // Rounding down can give 0 in a very thin space.
  return Size{std::max(1, fit.width), std::max(1, fit.height)};
}

Placement place(Size window, bool four_by_three, Fit fit) {
  Placement placement;
  if (window.width <= 0 || window.height <= 0) {
    // Nothing to show in yet (a minimised window): the picture as it is.
    placement.target =
        Rect{0, 0, picture_size(1, four_by_three).width, picture_size(1, four_by_three).height};
    return placement;
  }
  placement.scale = largest_scale(window, four_by_three);
  const Size picture = picture_size(placement.scale, four_by_three);
  // The picture fails to fit only at scale 1, and is then shrunk whatever `fit` says.
  if (fit == Fit::kFill || !fits(picture, window)) {
    placement.target = fitted(picture, window);
  } else {
    placement.target = Rect{(window.width - picture.width) / 2,
                            (window.height - picture.height) / 2, picture.width, picture.height};
  }
  return placement;
}

}  // namespace host
