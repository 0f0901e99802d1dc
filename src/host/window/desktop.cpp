/*
 * Sizes and places the window so that it fits, borders included, in the part of a display the
 * system leaves usable. make_window has to guess the borders, because they can't be measured
 * before the window exists. keep_on_desktop works on the finished window: it reads the real
 * borders and shrinks and recentres the window only if it is too large.
 */
#include "host/window/desktop.hpp"

#include <algorithm>

namespace host {

namespace {

// A title bar and thin borders, as most window managers draw them, until
// the window's own are known.
constexpr Size kDecorationGuess{8, 40};
// The share of the guessed 40 rows that lies above the picture; the other 4 are the bottom border.
constexpr int kGuessTop = 36;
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
  // SDL positions the picture area, not the frame, so the left border is added. On a 1366-wide
  // desktop at x 0, a 1280-wide window gets 4 + (1366 - 1280 - 8) / 2 = 43.
  const int x = desk.x + (kDecorationGuess.width / 2) +
                std::max(0, (desk.size.width - size.width - kDecorationGuess.width) / 2);
  const int y = desk.y + kGuessTop +
                std::max(0, (desk.size.height - size.height - kDecorationGuess.height) / 2);
  Uint32 flags = SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE;
  if (settings.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  SDL_Window* window = SDL_CreateWindow(title, x, y, size.width, size.height, flags);
  if (window != nullptr) SDL_SetWindowMinimumSize(window, kSmallest.width, kSmallest.height);
  return window;
}

void keep_on_desktop(SDL_Window* window) {
  // SDL_WINDOW_FULLSCREEN_DESKTOP includes the SDL_WINDOW_FULLSCREEN bit, so this covers both
  // kinds of full screen.
  if ((SDL_GetWindowFlags(window) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_MAXIMIZED)) != 0) return;
  int top = 0, left = 0, bottom = 0, right = 0;
  if (SDL_GetWindowBordersSize(window, &top, &left, &bottom, &right) != 0) return;
  const int display = std::max(0, SDL_GetWindowDisplayIndex(window));
  const Area desk = usable_area(display);
  int width = 0, height = 0;
  SDL_GetWindowSize(window, &width, &height);
  const int room_w = desk.size.width - left - right;
  const int room_h = desk.size.height - top - bottom;
  if (width <= room_w && height <= room_h) return;
  // The minimum wins over the room: with only 300 columns free the width stays 320, and the max(0,
  // ...) below then keeps the left edge on the desktop.
  width = std::max(kSmallest.width, std::min(width, room_w));
  height = std::max(kSmallest.height, std::min(height, room_h));
  SDL_SetWindowSize(window, width, height);
  SDL_SetWindowPosition(window, desk.x + left + std::max(0, (room_w - width) / 2),
                        desk.y + top + std::max(0, (room_h - height) / 2));
}

}  // namespace host
