// The window's floor: the least a program can do that shows what the game's
// window shows, when it shows it, and plays a sound, with nothing emulated.
// bench/window_floor.sh runs it beside the window and gives the ratio.
//
//   porutanga_window_floor PRESENTS END_MS (--size WxH | --fullscreen)
//
// PRESENTS is the window's present schedule as bench/sdl_probe.cpp writes it
// (PORUTANGA_PROBE_PRESENTS): "T x y w h x y w h ..." a line, T in ms after
// the first present. The floor does what the window must do and no more, on
// the window's own path:
//   - the same window: the same flags, a given size or full screen on the
//     desktop, and the hints the window sets, so that without a GPU its
//     surface is SDL's plain framebuffer (no OpenGL library is loaded);
//   - the same sound device (48000 Hz, S16, mono, 1024 samples, a
//     callback), playing a square wave all along;
//   - the game controllers' part of SDL started, as the window starts it to
//     take in a player's pad;
//   - at each of the schedule's times, new pixels written into exactly those
//     rectangles of the window's surface, by SDL's fill (the fewest
//     stores; a memset a line, through the caches, costs the same here),
//     and those rectangles presented (the first present whole, as the
//     window's is);
//   - in between, asleep: on the X connection where there is one (woken by
//     an event), otherwise on the clock, as the window sleeps; at each wake
//     SDL's events taken in, pumped only where the window pumps them.
// It ends END_MS after its first present (the flight's length).
#include <SDL.h>
#include <SDL_syswm.h>
#include <poll.h>
#include <time.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Present {
  int64_t at_ns = 0;  // after the first
  std::vector<SDL_Rect> rects;
};

int64_t now_ns() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

bool read_schedule(const char* path, std::vector<Present>& schedule) {
  std::ifstream in(path);
  if (!in) return false;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    double ms = 0.0;
    if (!(fields >> ms)) continue;
    Present present;
    present.at_ns = static_cast<int64_t>(ms * 1e6);
    SDL_Rect r{};
    while (fields >> r.x >> r.y >> r.w >> r.h) present.rects.push_back(r);
    schedule.push_back(present);
  }
  return !schedule.empty();
}

// A square wave, as the beeper's is.
struct Tone {
  uint32_t phase = 0;
};

void SDLCALL square(void* data, Uint8* bytes, int length) {
  auto* tone = static_cast<Tone*>(data);
  auto* samples = reinterpret_cast<int16_t*>(bytes);
  constexpr uint32_t kHalfPeriod = 24;  // 1 kHz at 48000 Hz
  for (int i = 0; i < length / 2; ++i) {
    samples[i] = (tone->phase / kHalfPeriod) % 2 == 0 ? 8000 : -8000;
    ++tone->phase;
  }
}

// Sleeping until `until` (monotonic ns), woken early by the X connection,
// and SDL's events taken in after: pumped only when something can have
// come for SDL (the connection had something, or Xlib holds events it read
// in already), or SDL's own clocks are due (a quarter of a second since the
// last pump), as the window takes them in; then taken from SDL's queue.
class Events {
 public:
  explicit Events(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11 &&
        info.info.x11.display != nullptr) {
      display_ = info.info.x11.display;
      fd_ = ConnectionNumber(info.info.x11.display);
    }
  }
  void sleep_until(int64_t until) {
    const int64_t left = until - now_ns();
    if (left <= 0) return;
    const timespec limit{static_cast<time_t>(left / 1000000000),
                         static_cast<long>(left % 1000000000)};
    if (fd_ < 0) {
      nanosleep(&limit, nullptr);
      return;
    }
    if (QLength(display_) > 0) {
      woken_ = true;
      return;
    }
    pollfd fd{fd_, POLLIN, 0};
    woken_ = ppoll(&fd, 1, &limit, nullptr) != 0;
  }
  // Whether the window was asked to close.
  bool take_in() {
    constexpr int64_t kPumpGap = 250000000;
    const int64_t now = now_ns();
    const bool queued = display_ != nullptr && QLength(display_) > 0;
    if (woken_ || queued || now - pumped_at_ >= kPumpGap) {
      SDL_PumpEvents();
      pumped_at_ = now;
      woken_ = false;
    }
    bool quit = false;
    SDL_Event event;
    while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
      quit = quit || event.type == SDL_QUIT;
    }
    return quit;
  }

 private:
  Display* display_ = nullptr;
  int fd_ = -1;
  bool woken_ = true;
  int64_t pumped_at_ = 0;
};

// Out of line, as each is a part a profile tells apart.
[[gnu::noinline]] SDL_Window* open_window(int width, int height, bool fullscreen) {
  // The window's own hints (src/host/window/window.cpp, picture.cpp).
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "porutanga_window_floor: %s\n", SDL_GetError());
    return nullptr;
  }
  Uint32 flags = SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE;
  if (fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  SDL_Window* window = SDL_CreateWindow("floor", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                        width, height, flags);
  if (window == nullptr) {
    std::fprintf(stderr, "porutanga_window_floor: %s\n", SDL_GetError());
    return nullptr;
  }
  // No GPU: the plain framebuffer, never one drawn through OpenGL; made
  // now, as the window makes it before its first picture.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_GetWindowSurface(window);
  SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
  return window;
}

[[gnu::noinline]] SDL_AudioDeviceID open_sound(Tone& tone) {
  SDL_AudioSpec want{};
  want.freq = 48000;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = 1024;
  want.callback = square;
  want.userdata = &tone;
  SDL_AudioSpec have{};
  SDL_AudioDeviceID device = 0;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
    device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  }
  if (device == 0) {
    std::fprintf(stderr, "porutanga_window_floor: no sound device: %s\n", SDL_GetError());
    return 0;
  }
  SDL_PauseAudioDevice(device, 0);
  return device;
}

// New pixels in `rects` by SDL's fill (the fewest stores; a memset a line,
// through the caches, costs the same here), and those presented.
[[gnu::noinline]] void present_rects(SDL_Window* window, const std::vector<SDL_Rect>& rects,
                                     uint32_t shade, bool whole) {
  SDL_Surface* surface = SDL_GetWindowSurface(window);
  if (surface == nullptr) return;
  for (const SDL_Rect& r : rects) SDL_FillRect(surface, &r, shade);
  if (whole) {
    SDL_UpdateWindowSurface(window);
  } else {
    SDL_UpdateWindowSurfaceRects(window, rects.data(), static_cast<int>(rects.size()));
  }
}

[[gnu::noinline]] void close_all(SDL_Window* window, SDL_AudioDeviceID device) {
  SDL_CloseAudioDevice(device);
  SDL_DestroyWindow(window);
  SDL_Quit();
}

int usage() {
  std::fputs("usage: porutanga_window_floor PRESENTS END_MS (--size WxH | --fullscreen)\n", stderr);
  return 2;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc != 4 && argc != 5) return usage();
  std::vector<Present> schedule;
  if (!read_schedule(argv[1], schedule)) {
    std::fprintf(stderr, "porutanga_window_floor: no presents in %s\n", argv[1]);
    return 2;
  }
  const int64_t end_ns = static_cast<int64_t>(std::atof(argv[2]) * 1e6);
  int width = 0, height = 0;
  bool fullscreen = false;
  if (std::strcmp(argv[3], "--fullscreen") == 0 && argc == 4) {
    fullscreen = true;
    width = 640;
    height = 480;
  } else if (std::strcmp(argv[3], "--size") != 0 || argc != 5 ||
             std::sscanf(argv[4], "%dx%d", &width, &height) != 2) {
    return usage();
  }

  SDL_Window* window = open_window(width, height, fullscreen);
  if (window == nullptr) return 1;
  Events events(window);
  Tone tone;
  const SDL_AudioDeviceID device = open_sound(tone);
  if (device == 0) return 1;

  const int64_t start = now_ns();
  uint32_t shade = 0x00204060;
  for (size_t i = 0; i < schedule.size(); ++i) {
    const int64_t due = start + schedule[i].at_ns;
    while (now_ns() < due) {
      events.sleep_until(due);
      if (events.take_in()) return 0;
    }
    shade ^= 0x00FFFFFF;
    present_rects(window, schedule[i].rects, shade, i == 0);
  }
  while (now_ns() < start + end_ns) {
    events.sleep_until(start + end_ns);
    if (events.take_in()) break;
  }
  close_all(window, device);
  return 0;
}
