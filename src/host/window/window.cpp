#include "host/window/window.hpp"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "host/audio/sdl_beeper.hpp"
#include "host/audio/synth.hpp"
#include "host/common/keys.hpp"
#include "host/common/say.hpp"
#include "host/common/temp_files.hpp"
#include "host/common/text_decode.hpp"
#include "host/common/trace_file.hpp"
#include "host/render/fit.hpp"
#include "host/render/png.hpp"
#include "host/render/render.hpp"
#include "host/render/scale.hpp"
#include "host/run/outcome.hpp"
#include "host/run/pacer.hpp"
#include "host/run/player.hpp"
#include "host/run/recording.hpp"
#include "host/run/run_files.hpp"
#include "host/run/scenario.hpp"
#include "host/run/status.hpp"
#include "host/window/gpu.hpp"
#include "host/window/keymap.hpp"

namespace host {

namespace {

constexpr char kTitle[] = "ポルタンガ！";

// Longest single wait, so that the sound keeps being fed while the machine
// idles towards a far event.
constexpr uint64_t kWaitSliceNs = 4 * pc98::kNanosPerMilli;
constexpr int kMaxFullscreenScale = kMaxScale;
// A title bar and borders, as most window managers draw them.
constexpr Size kDecorationGuess{8, 40};
constexpr int kRowLines = kFrameHeight / pc98::kTextRows;  // a text row's graphics lines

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

// Without a display SDL falls back to drivers that draw into memory only;
// those are for tests and benchmarks, which ask for them by name.
bool shows_a_window() {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver == nullptr) return false;
  const char* wanted = SDL_getenv("SDL_VIDEODRIVER");
  if (wanted != nullptr && *wanted != '\0') return true;
  return std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0;
}

std::string sdl_error() { return SDL_GetError(); }

// A file name for a screenshot that does not exist yet.
std::string screenshot_name() {
  std::time_t now = std::time(nullptr);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", std::localtime(&now));
  std::string base = std::string("porutanga-") + stamp;
  std::string name = base + ".png";
  for (int n = 2; std::filesystem::exists(name); ++n)
    name = base + "-" + std::to_string(n) + ".png";
  return name;
}

class WindowHost final : public pc98::Host {
 public:
  WindowHost(const Options& options, ScenarioPlayer* player, Recorder& recorder)
      : options_(options),
        player_(player),
        recorder_(recorder),
        pacer_(options.speed),
        frame_(kFrameBytes) {}
  ~WindowHost() override { close(); }
  WindowHost(const WindowHost&) = delete;
  WindowHost& operator=(const WindowHost&) = delete;

  bool open();
  void close();

  uint64_t next_event() override {
    return player_ != nullptr ? player_->next_time() : pc98::kNever;
  }
  uint64_t advance(pc98::Panel& panel, uint64_t target) override;
  void frame(pc98::Panel& panel) override;
  void beeper(uint64_t time, bool on, uint16_t count) override;

  // The timer clock that divides the beeper's count.
  void set_timer_clock(double hz) { clock_hz_ = hz; }
  // The run's end: the rest of the sound, and the WAV.
  void finish(const pc98::Panel& panel);

  bool closed_by_user() const { return closed_by_user_; }
  bool script_failed() const { return player_ != nullptr && player_->failed(); }
  bool files_failed() const { return files_failed_; }

 private:
  // Input.
  // Handles the host's events as at machine time `at`; true when something
  // the machine sees changed.
  bool pump_events(pc98::Panel& panel, uint64_t at);
  bool handle(const SDL_Event& event, pc98::Panel& panel, uint64_t at);
  void set_host_key(pc98::Panel& panel, uint8_t code, bool down, uint64_t at);
  bool run_script(pc98::Panel& panel, uint64_t time);

  // Picture.
  void choose_texture_format();
  void layout();
  bool make_picture_store();
  void fit_texture();
  // Shows the picture; present_lines() may draw only those lines on the
  // window's surface (a renderer always draws it whole).
  void present();
  void present_lines(Scaler::Lines lines);
  // How the window's surface lays out pixels, when the picture can be
  // scaled straight into it.
  std::optional<PixelOrder> surface_order(const SDL_Surface& screen) const;
  // Draws the frame from now on in that layout, when there is one.
  void follow_surface_order();
  void draw_on_surface(SDL_Surface& screen, Scaler::Lines lines);
  void toggle_fullscreen();
  void screenshot(const pc98::Panel& panel);

  // Sound.
  void feed_audio(uint64_t machine_time);

  const Options& options_;
  ScenarioPlayer* player_;
  Recorder& recorder_;  // every key the host applies goes through it
  Pacer pacer_;

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  // With a renderer: the 640 x 400 picture, and where it is not shown at
  // a whole number of pixels a dot, the same widened by a whole number
  // first, so that only the rest of the way is filtered.
  SDL_Texture* texture_ = nullptr;
  SDL_Texture* widened_ = nullptr;
  // Without a renderer the picture is scaled straight into the window's
  // surface; only a window of another size or pixel layout takes it
  // through this copy.
  SDL_Surface* picture_ = nullptr;
  bool picture_current_ = false;  // picture_ holds the whole picture
  bool store_failed_ = false;     // said once
  Uint32 texture_format_ = SDL_PIXELFORMAT_RGBA32;
  PixelOrder pixel_order_ = PixelOrder::kRgbaBytes;
  std::optional<Scaler> scaler_;
  SDL_Rect target_{0, 0, 0, 0};  // where the picture goes in the window
  bool bars_ = false;            // the picture leaves parts of the window black
  bool whole_ = true;            // the window's surface needs all of it again
  bool fullscreen_ = false;
  int scale_ = options_.player.scale;  // the window's, when not full screen
  bool upload_ = true;                 // the store lost the picture: all of it again
  PictureKey key_;
  std::vector<uint8_t> frame_;

  bool waits_for_events_ = false;

  std::array<int, kKeyCodeLimit> held_{};  // host keys down for each PC-9801 key
  bool closed_by_user_ = false;
  bool files_failed_ = false;

  double clock_hz_ = 0.0;
  SdlBeeper sound_;
  std::vector<int16_t> samples_;

  std::unique_ptr<BeeperSynth> wav_synth_;  // --wav, over machine time
  std::vector<int16_t> wav_;
};

bool WindowHost::open() {
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    say("cannot open a window: " + sdl_error());
    return false;
  }
  if (!shows_a_window()) {
    say("cannot open a window: no display (set DISPLAY, or SDL_VIDEODRIVER=offscreen to run "
        "without one)");
    return false;
  }
  fullscreen_ = options_.player.fullscreen;
  if (scale_ == kAutoScale) {
    SDL_Rect usable{};
    scale_ = 1;
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0) {
      scale_ = first_scale(Size{usable.w, usable.h}, kDecorationGuess,
                           options_.player.aspect == Aspect::k4to3);
    }
  }
  const Scaler initial(scale_, options_.player.aspect == Aspect::k4to3);
  Uint32 flags = SDL_WINDOW_SHOWN;
  if (fullscreen_) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  window_ = SDL_CreateWindow(kTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             initial.width(), initial.height(), flags);
  if (window_ == nullptr) {
    say("cannot open a window: " + sdl_error());
    return false;
  }
  // The drivers whose event wait sleeps until an event comes.
  const char* driver = SDL_GetCurrentVideoDriver();
  for (const char* waiting : {"x11", "wayland", "windows", "cocoa"}) {
    if (driver != nullptr && std::strcmp(driver, waiting) == 0) waits_for_events_ = true;
  }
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

  if (!options_.player.mute && pacer_.real_pace()) sound_.open();
  if (!options_.wav_file.empty()) wav_synth_ = std::make_unique<BeeperSynth>(kAudioRate);
  return true;
}

void WindowHost::close() {
  sound_.close();
  if (widened_ != nullptr) SDL_DestroyTexture(widened_);
  widened_ = nullptr;
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  texture_ = nullptr;
  if (picture_ != nullptr) SDL_FreeSurface(picture_);
  picture_ = nullptr;
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  renderer_ = nullptr;
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  window_ = nullptr;
}

// ------------------------------------------------------------------ time

uint64_t WindowHost::advance(pc98::Panel& panel, uint64_t target) {
  const uint64_t now = panel.now();
  pacer_.start(now);
  // Commands the machine ran past take effect now, before time moves on.
  if (!run_script(panel, now)) return target;

  for (;;) {
    const uint64_t wall = pacer_.now();
    // Input is acted on at the machine time the real clock has reached.
    const uint64_t reached = pacer_.input_time(now, target, wall);
    if (pump_events(panel, reached) || closed_by_user_) {
      feed_audio(reached);
      run_script(panel, reached);
      return reached;
    }
    if (pacer_.due(target, wall)) {
      feed_audio(target);
      run_script(panel, target);
      return target;
    }
    feed_audio(std::max(now, pacer_.machine_at(wall)));
    const uint64_t slice = std::min(pacer_.left_until(target, wall), kWaitSliceNs);
    if (waits_for_events_ && slice >= pc98::kNanosPerMilli) {
      // Woken at once by a key.
      SDL_WaitEventTimeout(nullptr, static_cast<int>(slice / pc98::kNanosPerMilli));
    } else {
      // Elsewhere SDL's wait would poll every millisecond; a key waits at
      // most one slice.
      std::this_thread::sleep_for(std::chrono::nanoseconds(slice));
    }
  }
}

bool WindowHost::run_script(pc98::Panel& panel, uint64_t time) {
  return player_ == nullptr || player_->run_due(panel, time);
}

// ----------------------------------------------------------------- input

bool WindowHost::pump_events(pc98::Panel& panel, uint64_t at) {
  bool changed = false;
  SDL_Event event;
  while (SDL_PollEvent(&event) != 0) changed = handle(event, panel, at) || changed;
  return changed;
}

bool WindowHost::handle(const SDL_Event& event, pc98::Panel& panel, uint64_t at) {
  switch (event.type) {
    case SDL_QUIT:
      closed_by_user_ = true;
      panel.power_off();
      return true;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      const bool down = event.type == SDL_KEYDOWN;
      if (event.key.repeat != 0) return false;
      const SDL_Scancode scancode = event.key.keysym.scancode;
      if (std::optional<uint8_t> code = pc98_key(scancode)) {
        set_host_key(panel, *code, down, at);
        return true;
      }
      if (!down) return false;
      switch (host_action(scancode)) {
        case HostAction::ToggleFullscreen:
          toggle_fullscreen();
          return false;
        case HostAction::Screenshot:
          screenshot(panel);
          return false;
        case HostAction::PowerOff:
          closed_by_user_ = true;
          panel.power_off();
          return true;
        case HostAction::None:
          return false;
      }
      return false;
    }
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_FOCUS_LOST:
          // Key-up events of a window without focus go elsewhere; a key
          // left held would stay held for the game.
          held_.fill(0);
          recorder_.release_all_keys(panel, at);
          return true;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          layout();
          present();
          return false;
        case SDL_WINDOWEVENT_EXPOSED:
          present();
          return false;
        default:
          return false;
      }
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
      upload_ = true;
      return false;
    default:
      return false;
  }
}

void WindowHost::set_host_key(pc98::Panel& panel, uint8_t code, bool down, uint64_t at) {
  // Two host keys may share a PC-9801 key (both Shifts, both Returns): it is
  // held while either is.
  int& count = held_[code];
  count = down ? count + 1 : std::max(0, count - 1);
  recorder_.set_key(panel, code, count > 0, at);
}

// --------------------------------------------------------------- picture

void WindowHost::choose_texture_format() {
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

void WindowHost::layout() {
  int width = 0, height = 0;
  if (renderer_ == nullptr || SDL_GetRendererOutputSize(renderer_, &width, &height) != 0) {
    SDL_GetWindowSize(window_, &width, &height);
  }
  const bool four_by_three = options_.player.aspect == Aspect::k4to3;
  int scale = scale_;
  if (fullscreen_) {
    // The largest whole number that fits the screen.
    for (scale = kMaxFullscreenScale; scale > 1; --scale) {
      const Scaler candidate(scale, four_by_three);
      if (candidate.width() <= width && candidate.height() <= height) break;
    }
  }
  const bool stored = renderer_ == nullptr || texture_ != nullptr;
  if (!scaler_ || scaler_->width() != Scaler(scale, four_by_three).width() || !stored) {
    scaler_.emplace(scale, four_by_three);
    if (!make_picture_store()) return;
    upload_ = true;
  }
  int w = scaler_->width(), h = scaler_->height();
  if (width > 0 && height > 0 && (w > width || h > height)) {
    // Shrink to fit, keeping the shape.
    if (static_cast<int64_t>(w) * height > static_cast<int64_t>(h) * width) {
      h = static_cast<int>(static_cast<int64_t>(h) * width / w);
      w = width;
    } else {
      w = static_cast<int>(static_cast<int64_t>(w) * height / h);
      h = height;
    }
  }
  target_ = SDL_Rect{(width - w) / 2, (height - h) / 2, w, h};
  bars_ = target_.x > 0 || target_.y > 0 || target_.w < width || target_.h < height;
  whole_ = true;
  if (texture_ != nullptr) fit_texture();
}

void WindowHost::fit_texture() {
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

bool WindowHost::make_picture_store() {
  if (renderer_ != nullptr) {
    // The GPU scales: the texture is the picture as it is, at any scale.
    if (texture_ != nullptr) return true;
    texture_ = SDL_CreateTexture(renderer_, texture_format_, SDL_TEXTUREACCESS_STREAMING,
                                 kFrameWidth, kFrameHeight);
    if (texture_ == nullptr) {
      say("cannot draw in the window: " + sdl_error());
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

std::optional<PixelOrder> WindowHost::surface_order(const SDL_Surface& screen) const {
  if (!scaler_ || SDL_MUSTLOCK(&screen) || target_.w != scaler_->width() ||
      target_.h != scaler_->height() || target_.x < 0 || target_.y < 0 ||
      target_.x + target_.w > screen.w || target_.y + target_.h > screen.h) {
    return std::nullopt;
  }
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

void WindowHost::follow_surface_order() {
  // The frame is drawn in the window surface's own layout, so that it can
  // be scaled straight into it; a new layout draws it all again.
  SDL_Surface* screen = SDL_GetWindowSurface(window_);
  const std::optional<PixelOrder> order = screen != nullptr ? surface_order(*screen) : std::nullopt;
  if (!order || *order == pixel_order_) return;
  pixel_order_ = *order;
  if (picture_ != nullptr) SDL_FreeSurface(picture_);
  picture_ = nullptr;
  picture_current_ = false;
  upload_ = true;
}

void WindowHost::present() {
  whole_ = true;
  present_lines(Scaler::Lines{0, scaler_ ? scaler_->height() : 0});
}

void WindowHost::present_lines(Scaler::Lines lines) {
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
  if (screen != nullptr && scaler_) draw_on_surface(*screen, lines);
}

void WindowHost::draw_on_surface(SDL_Surface& screen, Scaler::Lines lines) {
  const bool whole = whole_;
  if (whole) lines = Scaler::Lines{0, scaler_->height()};
  if (lines.end <= lines.first) return;
  if (whole && bars_) SDL_FillRect(&screen, nullptr, SDL_MapRGB(screen.format, 0, 0, 0));
  whole_ = false;
  if (surface_order(screen) == pixel_order_) {
    // Straight into the window: one pass over the pixels, no copy.
    auto* pixels = static_cast<uint8_t*>(screen.pixels) +
                   static_cast<ptrdiff_t>(target_.y + lines.first) * screen.pitch +
                   static_cast<ptrdiff_t>(target_.x) * static_cast<ptrdiff_t>(sizeof(uint32_t));
    scaler_->scale(frame_.data(), pixels, screen.pitch, lines.first, lines.end);
    picture_current_ = false;
    if (whole) {
      SDL_UpdateWindowSurface(window_);
    } else {
      const SDL_Rect changed{target_.x, target_.y + lines.first, target_.w,
                             lines.end - lines.first};
      SDL_UpdateWindowSurfaceRects(window_, &changed, 1);
    }
    return;
  }
  if (picture_ == nullptr) {
    picture_ = SDL_CreateRGBSurfaceWithFormat(
        0, scaler_->width(), scaler_->height(), 32,
        pixel_order_ == PixelOrder::kXrgbWord ? SDL_PIXELFORMAT_RGB888 : SDL_PIXELFORMAT_RGBA32);
    if (picture_ == nullptr) {
      if (!store_failed_) say("cannot draw in the window: " + sdl_error());
      store_failed_ = true;
      return;
    }
    SDL_SetSurfaceBlendMode(picture_, SDL_BLENDMODE_NONE);
    picture_current_ = false;
  }
  if (!picture_current_) lines = Scaler::Lines{0, scaler_->height()};
  auto* pixels = static_cast<uint8_t*>(picture_->pixels) +
                 static_cast<ptrdiff_t>(lines.first) * picture_->pitch;
  scaler_->scale(frame_.data(), pixels, picture_->pitch, lines.first, lines.end);
  picture_current_ = true;
  const bool same_size = target_.w == picture_->w && target_.h == picture_->h;
  if (whole || !same_size) {
    SDL_Rect to = target_;
    if (same_size) {
      SDL_BlitSurface(picture_, nullptr, &screen, &to);
    } else {
      SDL_BlitScaled(picture_, nullptr, &screen, &to);
    }
    SDL_UpdateWindowSurface(window_);
    return;
  }
  SDL_Rect from{0, lines.first, picture_->w, lines.end - lines.first};
  SDL_Rect to{target_.x, target_.y + lines.first, from.w, from.h};
  const SDL_Rect changed = to;
  SDL_BlitSurface(picture_, &from, &screen, &to);
  SDL_UpdateWindowSurfaceRects(window_, &changed, 1);
}

void WindowHost::frame(pc98::Panel& panel) {
  const bool changed = key_.update(panel);
  if (!scaler_ || (renderer_ != nullptr && texture_ == nullptr)) return;
  // Here, where a change is drawn at once, and not at a resize: a picture
  // presented in a layout it was not drawn in would show wrong colours.
  if (renderer_ == nullptr) follow_surface_order();
  if (!changed && !upload_) return;
  // Only the text rows that changed (and the graphics under them) are
  // scaled and copied again, unless the store lost the picture.
  uint32_t rows = upload_ ? ~0u : key_.changed_rows();
  int from = 0;
  while (from < pc98::kTextRows && (rows & (1u << from)) == 0) ++from;
  int to = pc98::kTextRows;
  while (to > from && (rows & (1u << (to - 1))) == 0) --to;
  render_rows(panel, frame_.data(), pixel_order_, from, to);
  if (texture_ != nullptr) {
    if (to <= from) return;
    constexpr int kPitch = kFrameWidth * kFrameBytesPerPixel;
    const SDL_Rect rect{0, from * kRowLines, kFrameWidth, (to - from) * kRowLines};
    if (SDL_UpdateTexture(texture_, &rect, frame_.data() + static_cast<ptrdiff_t>(rect.y) * kPitch,
                          kPitch) != 0) {
      return;
    }
    upload_ = false;
    present();
    return;
  }
  const Scaler::Lines lines = scaler_->lines_showing(from * kRowLines, to * kRowLines);
  if (upload_) whole_ = true;
  upload_ = false;
  present_lines(lines);
}

void WindowHost::toggle_fullscreen() {
  fullscreen_ = !fullscreen_;
  if (SDL_SetWindowFullscreen(window_, fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
    fullscreen_ = !fullscreen_;
    say("cannot switch full screen: " + sdl_error());
    return;
  }
  if (!fullscreen_ && scaler_) {
    const Scaler windowed(scale_, options_.player.aspect == Aspect::k4to3);
    SDL_SetWindowSize(window_, windowed.width(), windowed.height());
  }
  layout();
  present();
}

void WindowHost::screenshot(const pc98::Panel& panel) {
  std::vector<uint8_t> picture(kFrameBytes);
  render_frame(panel, picture.data());
  const std::string name = screenshot_name();
  std::string error;
  if (write_png(name, picture.data(), kFrameWidth, kFrameHeight, &error)) {
    say("screenshot " + name);
  } else {
    say("screenshot: " + error);
  }
}

// ----------------------------------------------------------------- sound

void WindowHost::feed_audio(uint64_t machine_time) {
  if (wav_synth_) wav_synth_->render_until(machine_time, wav_);
  sound_.feed(machine_time);
}

void WindowHost::beeper(uint64_t time, bool on, uint16_t count) {
  sound_.change(time, on, count, clock_hz_);
  if (wav_synth_) wav_synth_->change(time, on, count, clock_hz_);
}

void WindowHost::finish(const pc98::Panel& panel) {
  feed_audio(panel.now());
  // Let what is queued play out; it is a few milliseconds.
  sound_.finish(panel.now(), closed_by_user_);
  if (!options_.wav_file.empty()) {
    std::string error;
    if (!write_wav(options_.wav_file, wav_, kAudioRate, &error)) {
      say("--wav: " + error);
      files_failed_ = true;
    }
  }
}

}  // namespace

bool window_available() {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
  const bool shows = shows_a_window();
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  return shows;
}

int run_window(const Options& given, pc98::ProgramEntry entry) {
  Options options = given;
  RunFiles files;
  if (!open_run_files(options, options.script, files)) return kStatusUsage;
  std::optional<ScenarioPlayer>& player = files.player;
  TraceFile& trace = files.trace;
  Recorder& recorder = files.recorder;

  int status = 0;
  std::string final_rows;
  {
    WindowHost window(options, player ? &*player : nullptr, recorder);
    if (!window.open()) {
      window.close();
      SDL_Quit();
      return kStatusUsage;
    }
    // After SDL, which makes SIGINT and SIGTERM a quit event of its own.
    remove_temp_files_on_ending_signals();
    pc98::Computer computer(options.settings);
    if (!options.trace_file.empty()) computer.set_trace(&trace);
    window.set_timer_clock(computer.panel().timer_clock_hz());
    const pc98::RunResult result = computer.run(window, entry, options.command_line());
    pc98::Panel& panel = computer.panel();
    window.finish(panel);
    recorder.finish(result, panel.now());

    // Closing the window is the user's "enough": nothing left unreached.
    Outcome outcome = end_of_run(
        result, panel, RunEnd{player ? &*player : nullptr, window.closed_by_user(), false, 0});
    for (const std::string& message : outcome.messages) say(message);
    status = outcome.status;
    if (window.files_failed() && status == 0) status = kStatusUsage;
    final_rows = std::move(outcome.screen);
  }
  SDL_Quit();

  return close_run_files(options, files, status, final_rows);
}

}  // namespace host
