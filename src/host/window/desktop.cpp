#include "host/window/desktop.hpp"

#include <algorithm>

namespace host {

namespace {

// A title bar and thin borders, as most window managers draw them, until
// the window's own are known.
constexpr Size kDecorationGuess{8, 40};
// Smaller than this the picture is no use.
constexpr Size kSmallest{320, 200};

struct Area {
  int x = 0, y = 0;
  Size size;
};

Area usable_area(int display) {
  SDL_Rect bounds{};
  if (SDL_GetDisplayUsableBounds(display, &bounds) != 0 || bounds.w <= 0 || bounds.h <= 0) {
    // Nothing known: room for the picture at scale 2.
    return Area{0, 0, Size{1366, 1024}};
  }
  return Area{bounds.x, bounds.y, Size{bounds.w, bounds.h}};
}

}  // namespace

Size usable_desktop(SDL_Window* window) {
  // SDL reports a failed lookup as a negative index, which becomes display 0 here.
  const int display = window != nullptr ? std::max(0, SDL_GetWindowDisplayIndex(window)) : 0;
  return usable_area(display).size;
}

SDL_Window* make_window(const char* title, const PlayerSettings& settings) {
  const Area desk = usable_area(0);
  const Size size = first_window_size(settings, desk.size, kDecorationGuess);
  // Placed by the window manager, which knows its frame: a position asked
  // for here is taken as the frame's by some and as the window's by others.
  Uint32 flags = SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE;
  if (settings.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  SDL_Window* window = SDL_CreateWindow(title, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                        size.width, size.height, flags);
  if (window != nullptr) SDL_SetWindowMinimumSize(window, kSmallest.width, kSmallest.height);
  return window;
}

bool keep_on_desktop(SDL_Window* window, const PlayerSettings& settings, bool chosen_size) {
  if ((SDL_GetWindowFlags(window) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_MAXIMIZED)) != 0)
    return true;
  int top = 0, left = 0, bottom = 0, right = 0;
  if (SDL_GetWindowBordersSize(window, &top, &left, &bottom, &right) != 0) return true;
  // No frame yet: the window manager has not said what it draws.
  if (top == 0 && left == 0 && bottom == 0 && right == 0) return false;
  const int display = std::max(0, SDL_GetWindowDisplayIndex(window));
  const Area desk = usable_area(display);
  int width = 0, height = 0, x = 0, y = 0;
  SDL_GetWindowSize(window, &width, &height);
  SDL_GetWindowPosition(window, &x, &y);
  const Size room{desk.size.width - left - right, desk.size.height - top - bottom};
  Size size{width, height};
  if (!chosen_size) {
    // Sized by a guess at the frame: now the real one is known.
    size = first_window_size(settings, desk.size, Size{left + right, top + bottom});
  }
  size.width = std::max(kSmallest.width, std::min(size.width, room.width));
  size.height = std::max(kSmallest.height, std::min(size.height, room.height));
  // The whole frame on the desktop: moved in as little as it takes, or
  // centred again when this program's own size changed.
  const bool resized = size.width != width || size.height != height;
  int to_x = x, to_y = y;
  if (resized && !chosen_size) {
    to_x = desk.x + left + std::max(0, (room.width - size.width) / 2);
    to_y = desk.y + top + std::max(0, (room.height - size.height) / 2);
  }
  to_x = std::clamp(to_x, desk.x + left,
                    std::max(desk.x + left, desk.x + left + room.width - size.width));
  to_y = std::clamp(to_y, desk.y + top,
                    std::max(desk.y + top, desk.y + top + room.height - size.height));
  if (resized) SDL_SetWindowSize(window, size.width, size.height);
  if (to_x != x || to_y != y) SDL_SetWindowPosition(window, to_x, to_y);
  return true;
}

}  // namespace host
