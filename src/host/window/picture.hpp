// The picture in the window, placed as host/render/fit.hpp says: with a
// GPU, a renderer takes the 640 x 400 frame as a texture and scales it
// (by a whole number first, the rest of the way smoothly); without one,
// the frame is scaled by a whole number straight into the window's
// surface, or stretched onto it (host/render/stretch.hpp) where it
// changed. What is drawn is kept from
// one retrace to the next (host/render/picture.hpp): it moves with the
// graphics' scroll, and only the cells that then differ are drawn again.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "host/common/player_settings.hpp"
#include "host/render/fit.hpp"
#include "host/render/picture.hpp"
#include "host/render/render.hpp"
#include "host/render/scale.hpp"
#include "host/render/stretch.hpp"
#include "machine/host.hpp"

namespace host {

class WindowPicture {
 public:
  WindowPicture(bool four_by_three, Fit fit);
  ~WindowPicture();
  WindowPicture(const WindowPicture&) = delete;
  WindowPicture& operator=(const WindowPicture&) = delete;

  // Chooses how to draw in `window`; false (said on standard error) when
  // nothing can be drawn there.
  bool open(SDL_Window* window);
  void close();

  // The window changed size (or went full screen): placed anew, shown whole.
  void resized();
  // Shows the picture whole again (the window was uncovered).
  void present();
  // The renderer lost its textures: the next frame draws all of it.
  void lost() { upload_ = true; }

  // At each retrace: draws what changed since the last one; true when the
  // picture changed.
  bool frame(const pc98::Screen& screen);
  // A retrace let pass undrawn (see LivePicture::unseen).
  void unseen(const pc98::Screen& screen) { live_.unseen(screen); }
  // Draws all of it and shows it, whatever changed.
  void redraw(const pc98::Screen& screen);

  const Placement& placement() const { return placement_; }

 private:
  void choose_texture_format();
  void layout();
  bool make_picture_store();
  void fit_texture();
  // Shows the picture; present_changes() may draw only what the last frame
  // changed on the window's surface (a renderer always draws it whole).
  void present_changes();
  // How the window's surface lays out pixels, when the frame can be drawn
  // in its layout.
  static std::optional<PixelOrder> surface_order(const SDL_Surface& screen);
  // Whether the frame can be scaled straight into the window's surface.
  bool draws_straight(const SDL_Surface& screen) const;
  // Whether the picture can be stretched from the frame straight onto the
  // window's surface (when it is not drawn straight at its own size).
  bool stretches(const SDL_Surface& screen) const;
  // Draws the frame from now on in the surface's layout, when it has one.
  void follow_surface_order();
  // Draws on the window's surface, whole (`whole_`) or what changed, in
  // one of three ways:
  void draw_on_surface(SDL_Surface& screen);
  // scaled straight into it, what is there moved with the scrolls;
  void draw_straight(SDL_Surface& screen, bool whole);
  // stretched from the frame onto it where the frame changed;
  void draw_stretched(SDL_Surface& screen, bool whole);
  // or scaled into a picture of its own (made by make_picture) and copied
  // onto it, SDL stretching it when the sizes differ.
  void draw_through_picture(SDL_Surface& screen, bool whole);
  bool make_picture();
  // The surface's pixel at the picture's top left.
  uint8_t* target_pixels(SDL_Surface& screen) const;
  void update_surface_areas(const std::vector<Area>& areas);

  bool four_by_three_;
  Fit fit_;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  // With a renderer: the 640 x 400 picture, and where it is not shown at
  // a whole number of pixels a dot, the same widened by a whole number
  // first, so that only the rest of the way is filtered.
  SDL_Texture* texture_ = nullptr;
  SDL_Texture* widened_ = nullptr;
  // Without a renderer the picture is scaled straight into the window's
  // surface, or stretched onto it from the frame; only a window surface in
  // another pixel layout takes it through this copy.
  SDL_Surface* picture_ = nullptr;
  bool picture_current_ = false;  // picture_ holds the whole picture
  bool store_failed_ = false;     // said once
  Uint32 texture_format_ = SDL_PIXELFORMAT_RGBA32;
  PixelOrder pixel_order_ = PixelOrder::kRgbaBytes;
  std::optional<Scaler> scaler_;
  std::optional<Stretcher> stretcher_;  // onto the window, when sizes differ
  Placement placement_;
  SDL_Rect target_{0, 0, 0, 0};  // where the picture goes in the window
  bool bars_ = false;            // the picture leaves parts of the window black
  bool whole_ = true;            // the window's surface needs all of it again
  bool upload_ = true;           // the store lost the picture: all of it again
  LivePicture live_{PixelOrder::kRgbaBytes};
  std::vector<Area> changed_, stretched_;
  std::vector<SDL_Rect> rects_;
};

}  // namespace host
