#include "host/window/picture.hpp"

#include <algorithm>
#include <cstring>
#include <string>

#include "host/common/say.hpp"
#include "host/window/gpu.hpp"

namespace host {

namespace {

// Whether an OpenGL renderer is one of Mesa's software rasterisers.
bool renders_in_software(SDL_Renderer* renderer) {
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer, &info) != 0 || info.name == nullptr) return false;
  if (std::strncmp(info.name, "opengl", 6) != 0) return false;
  constexpr unsigned kGlRenderer = 0x1F01;  // glGetString(GL_RENDERER)
  using GetString = const unsigned char* (*)(unsigned);
  auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  if (get_string == nullptr) return false;
  const unsigned char* name = get_string(kGlRenderer);
  if (name == nullptr) return false;
  const std::string text(reinterpret_cast<const char*>(name));
  for (const char* software : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"}) {
    if (text.find(software) != std::string::npos) return true;
  }
  return false;
}

}  // namespace

WindowPicture::WindowPicture(bool four_by_three, Fit fit)
    : four_by_three_(four_by_three), fit_(fit) {}

WindowPicture::~WindowPicture() { close(); }

bool WindowPicture::open(SDL_Window* window) {
  window_ = window;
  // Decided before anything heavy is made: with a GPU a renderer takes the
  // 640 x 400 picture as a texture and scales it; without one the window's
  // own surface is quicker than any renderer (only the lines that changed
  // are scaled into it), and the OpenGL library is never loaded.
  // SDL_RENDER_DRIVER still chooses a renderer by name ("software": none).
  const char* render_driver = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
  const bool named = render_driver != nullptr && *render_driver != '\0';
  const bool wanted = named ? SDL_strcasecmp(render_driver, "software") != 0 : gpu_present();
  // Never PRESENTVSYNC: the machine does not wait for the host's display.
  if (wanted) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
  // A device whose OpenGL is still drawn by the processor (no driver for
  // it) costs several times the plain surface.
  if (renderer_ != nullptr && !named && renders_in_software(renderer_)) {
    SDL_DestroyRenderer(renderer_);
    renderer_ = nullptr;
  }
  if (renderer_ == nullptr) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (renderer_ != nullptr) choose_texture_format();
  layout();
  if (renderer_ != nullptr && texture_ == nullptr) return false;
  // Drawn from the start in the layout of the window's surface.
  if (renderer_ == nullptr) follow_surface_order();
  return true;
}

void WindowPicture::close() {
  if (widened_ != nullptr) SDL_DestroyTexture(widened_);
  widened_ = nullptr;
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  texture_ = nullptr;
  if (picture_ != nullptr) SDL_FreeSurface(picture_);
  picture_ = nullptr;
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  renderer_ = nullptr;
  window_ = nullptr;
}

void WindowPicture::choose_texture_format() {
  // What the renderer keeps natively is uploaded and drawn without a
  // conversion: 0xXXRRGGBB words for most of them.
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer_, &info) != 0) return;
  for (Uint32 wanted : {static_cast<Uint32>(SDL_PIXELFORMAT_RGB888),
                        static_cast<Uint32>(SDL_PIXELFORMAT_ARGB8888)}) {
    for (Uint32 i = 0; i < info.num_texture_formats; ++i) {
      if (info.texture_formats[i] == wanted) {
        texture_format_ = wanted;
        pixel_order_ = PixelOrder::kXrgbWord;
        return;
      }
    }
  }
}

void WindowPicture::resized() {
  layout();
  if (renderer_ == nullptr) follow_surface_order();
  present();
}

void WindowPicture::layout() {
  int width = 0, height = 0;
  if (renderer_ == nullptr || SDL_GetRendererOutputSize(renderer_, &width, &height) != 0) {
    SDL_GetWindowSize(window_, &width, &height);
  }
  const Size window{width, height};
  placement_ = place(window, four_by_three_, fit_);
  const bool stored = renderer_ == nullptr || texture_ != nullptr;
  if (!scaler_ || scaler_->width() != picture_size(placement_.scale, four_by_three_).width ||
      !stored) {
    scaler_.emplace(placement_.scale, four_by_three_);
    if (!make_picture_store()) return;
    upload_ = true;
  }
  const Rect& t = placement_.target;
  target_ = SDL_Rect{t.x, t.y, t.width, t.height};
  bars_ = placement_.bars(window);
  whole_ = true;
  if (texture_ != nullptr) fit_texture();
}

void WindowPicture::fit_texture() {
  const int across = target_.w / kFrameWidth;
  const int down = target_.h / kFrameHeight;
  const bool exact =
      across >= 1 && target_.w == across * kFrameWidth && target_.h == across * kFrameHeight;
  const int step = std::min(across, down);
  if (exact || step <= 1) {
    // Whole pixels a dot as they are, or filtered all the way (the 4:3
    // shape at 640 x 480 keeps its dots across, a small screen shrinks).
    if (widened_ != nullptr) SDL_DestroyTexture(widened_);
    widened_ = nullptr;
    SDL_SetTextureScaleMode(texture_, exact ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
    return;
  }
  int w = 0, h = 0;
  if (widened_ != nullptr &&
      (SDL_QueryTexture(widened_, nullptr, nullptr, &w, &h) != 0 || w != step * kFrameWidth)) {
    SDL_DestroyTexture(widened_);
    widened_ = nullptr;
  }
  if (widened_ == nullptr && SDL_RenderTargetSupported(renderer_)) {
    widened_ = SDL_CreateTexture(renderer_, texture_format_, SDL_TEXTUREACCESS_TARGET,
                                 step * kFrameWidth, step * kFrameHeight);
  }
  if (widened_ == nullptr) {
    SDL_SetTextureScaleMode(texture_, SDL_ScaleModeLinear);
    return;
  }
  SDL_SetTextureBlendMode(widened_, SDL_BLENDMODE_NONE);
  SDL_SetTextureScaleMode(widened_, SDL_ScaleModeLinear);
  SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
}

bool WindowPicture::make_picture_store() {
  if (renderer_ != nullptr) {
    // The GPU scales: the texture is the picture as it is, at any scale.
    if (texture_ != nullptr) return true;
    texture_ = SDL_CreateTexture(renderer_, texture_format_, SDL_TEXTUREACCESS_STREAMING,
                                 kFrameWidth, kFrameHeight);
    if (texture_ == nullptr) {
      say("cannot draw in the window: " + std::string(SDL_GetError()));
      return false;
    }
    // The picture is opaque: a blend would only cost time.
    SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_NONE);
    return true;
  }
  // The copy, when one is needed, is made at its next use.
  if (picture_ != nullptr) SDL_FreeSurface(picture_);
  picture_ = nullptr;
  return true;
}

std::optional<PixelOrder> WindowPicture::surface_order(const SDL_Surface& screen) {
  switch (screen.format->format) {
    case SDL_PIXELFORMAT_RGB888:
    case SDL_PIXELFORMAT_ARGB8888:
      return PixelOrder::kXrgbWord;
    case SDL_PIXELFORMAT_RGBA32:
      return PixelOrder::kRgbaBytes;
    default:
      return std::nullopt;
  }
}

bool WindowPicture::draws_straight(const SDL_Surface& screen) const {
  return scaler_ && !SDL_MUSTLOCK(&screen) && target_.w == scaler_->width() &&
         target_.h == scaler_->height() && target_.x >= 0 && target_.y >= 0 &&
         target_.x + target_.w <= screen.w && target_.y + target_.h <= screen.h &&
         surface_order(screen) == pixel_order_;
}

bool WindowPicture::stretches(const SDL_Surface& screen) const {
  return scaler_ && !SDL_MUSTLOCK(&screen) && surface_order(screen) == pixel_order_ &&
         target_.x >= 0 && target_.y >= 0 && target_.x + target_.w <= screen.w &&
         target_.y + target_.h <= screen.h;
}

void WindowPicture::follow_surface_order() {
  // The frame is drawn in the window surface's own layout, so that it can
  // be scaled straight into it, or stretched onto it without a conversion;
  // a new layout draws it all again.
  SDL_Surface* screen = SDL_GetWindowSurface(window_);
  const std::optional<PixelOrder> order = screen != nullptr ? surface_order(*screen) : std::nullopt;
  if (!order || *order == pixel_order_) return;
  pixel_order_ = *order;
  if (picture_ != nullptr) SDL_FreeSurface(picture_);
  picture_ = nullptr;
  picture_current_ = false;
  upload_ = true;
}

void WindowPicture::present() {
  whole_ = true;
  present_changes();
}

void WindowPicture::present_changes() {
  if (renderer_ != nullptr) {
    if (texture_ == nullptr) return;
    SDL_Texture* shown = texture_;
    if (widened_ != nullptr && SDL_SetRenderTarget(renderer_, widened_) == 0) {
      SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
      SDL_SetRenderTarget(renderer_, nullptr);
      shown = widened_;
    }
    if (bars_) {
      // Bars around a picture that does not fill the screen.
      SDL_SetRenderDrawColor(renderer_, 0, 0, 0, SDL_ALPHA_OPAQUE);
      SDL_RenderClear(renderer_);
    }
    SDL_RenderCopy(renderer_, shown, nullptr, &target_);
    SDL_RenderPresent(renderer_);
    return;
  }
  SDL_Surface* screen = SDL_GetWindowSurface(window_);
  if (screen != nullptr && scaler_) draw_on_surface(*screen);
}

void WindowPicture::draw_on_surface(SDL_Surface& screen) {
  const bool whole = whole_;
  if (whole && bars_) SDL_FillRect(&screen, nullptr, SDL_MapRGB(screen.format, 0, 0, 0));
  whole_ = false;
  changed_.clear();
  if (draws_straight(screen)) {
    draw_straight(screen, whole);
  } else if (stretches(screen)) {
    draw_stretched(screen, whole);
  } else {
    draw_through_picture(screen, whole);
  }
}

uint8_t* WindowPicture::target_pixels(SDL_Surface& screen) const {
  return static_cast<uint8_t*>(screen.pixels) + static_cast<ptrdiff_t>(target_.y) * screen.pitch +
         static_cast<ptrdiff_t>(target_.x) * static_cast<ptrdiff_t>(sizeof(uint32_t));
}

void WindowPicture::draw_straight(SDL_Surface& screen, bool whole) {
  // Straight into the window: one pass over the pixels, no copy. What is
  // there already moves with the scroll; only what then differs is scaled
  // again.
  uint8_t* pixels = target_pixels(screen);
  picture_current_ = false;
  if (whole) {
    scaler_->scale(live_.frame(), pixels, screen.pitch);
    SDL_UpdateWindowSurface(window_);
    return;
  }
  live_.scale_changes(*scaler_, pixels, screen.pitch, changed_);
  update_surface_areas(changed_);
}

void WindowPicture::draw_stretched(SDL_Surface& screen, bool whole) {
  // Stretched straight from the frame onto the window where it changed:
  // the whole-number picture is never made.
  picture_current_ = false;
  if (!stretcher_ || stretcher_->from_width() != scaler_->width() ||
      stretcher_->from_height() != scaler_->height() || stretcher_->width() != target_.w ||
      stretcher_->height() != target_.h) {
    stretcher_.emplace(*scaler_, target_.w, target_.h);
  }
  const uint8_t* frame = live_.frame();
  uint8_t* to = target_pixels(screen);
  if (whole) {
    stretcher_->stretch(*scaler_, frame, to, screen.pitch);
    SDL_UpdateWindowSurface(window_);
    return;
  }
  live_.changed_areas(*scaler_, changed_);
  stretched_.clear();
  for (const Area& area : changed_) {
    const Area reach = stretcher_->reach(area);
    stretcher_->stretch(*scaler_, frame, to, screen.pitch, reach);
    stretched_.push_back(reach);
  }
  update_surface_areas(stretched_);
}

bool WindowPicture::make_picture() {
  if (picture_ != nullptr) return true;
  picture_ = SDL_CreateRGBSurfaceWithFormat(
      0, scaler_->width(), scaler_->height(), 32,
      pixel_order_ == PixelOrder::kXrgbWord ? SDL_PIXELFORMAT_RGB888 : SDL_PIXELFORMAT_RGBA32);
  if (picture_ == nullptr) {
    if (!store_failed_) say("cannot draw in the window: " + std::string(SDL_GetError()));
    store_failed_ = true;
    return false;
  }
  SDL_SetSurfaceBlendMode(picture_, SDL_BLENDMODE_NONE);
  picture_current_ = false;
  return true;
}

void WindowPicture::draw_through_picture(SDL_Surface& screen, bool whole) {
  if (!make_picture()) return;
  auto* pixels = static_cast<uint8_t*>(picture_->pixels);
  if (picture_current_) {
    live_.scale_changes(*scaler_, pixels, picture_->pitch, changed_);
  } else {
    scaler_->scale(live_.frame(), pixels, picture_->pitch);
    changed_.push_back(Area{0, 0, scaler_->width(), scaler_->height()});
  }
  picture_current_ = true;
  const bool same_size = target_.w == picture_->w && target_.h == picture_->h;
  if (whole || !same_size) {
    SDL_Rect to = target_;
    if (same_size) {
      SDL_BlitSurface(picture_, nullptr, &screen, &to);
    } else {
      // A window surface in another layout, or locked: SDL's own stretch,
      // dot by dot.
      SDL_BlitScaled(picture_, nullptr, &screen, &to);
    }
    SDL_UpdateWindowSurface(window_);
    return;
  }
  for (const Area& area : changed_) {
    SDL_Rect from{area.x, area.y, area.w, area.h};
    SDL_Rect to{target_.x + area.x, target_.y + area.y, area.w, area.h};
    SDL_BlitSurface(picture_, &from, &screen, &to);
  }
  update_surface_areas(changed_);
}

void WindowPicture::update_surface_areas(const std::vector<Area>& areas) {
  rects_.clear();
  for (const Area& area : areas) {
    if (area.w > 0 && area.h > 0) {
      rects_.push_back(SDL_Rect{target_.x + area.x, target_.y + area.y, area.w, area.h});
    }
  }
  if (!rects_.empty()) {
    SDL_UpdateWindowSurfaceRects(window_, rects_.data(), static_cast<int>(rects_.size()));
  }
}

void WindowPicture::redraw(const pc98::Screen& screen) {
  upload_ = true;
  frame(screen);
  present();
}

bool WindowPicture::frame(const pc98::Screen& screen) {
  // Here, where a change is drawn at once, and not at a resize: a picture
  // presented in a layout it was not drawn in would show wrong colours.
  if (renderer_ == nullptr) follow_surface_order();
  if (live_.order() != pixel_order_) live_.redraw(pixel_order_);
  const bool changed = live_.update(screen);
  if (!scaler_ || (renderer_ != nullptr && texture_ == nullptr)) {
    // Nothing kept the change: all of it at the next chance.
    upload_ = true;
    return changed;
  }
  if (!changed && !upload_) return false;
  if (texture_ != nullptr) {
    // The texture is the frame as it is: the lines that changed go up.
    const Scaler::Lines lines = upload_ ? Scaler::Lines{0, kFrameHeight} : live_.changed_lines();
    if (lines.end > lines.first) {
      constexpr int kPitch = kFrameWidth * kFrameBytesPerPixel;
      const SDL_Rect rect{0, lines.first, kFrameWidth, lines.end - lines.first};
      if (SDL_UpdateTexture(texture_, &rect,
                            live_.frame() + static_cast<ptrdiff_t>(rect.y) * kPitch, kPitch) != 0) {
        return changed;
      }
    }
    upload_ = false;
    present();
    return changed;
  }
  if (upload_) whole_ = true;
  upload_ = false;
  present_changes();
  return changed;
}

}  // namespace host
