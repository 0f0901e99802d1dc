// A probe preloaded into the real porutanga executable (LD_PRELOAD) while it
// runs the window host, so that start-up and sound queueing can be measured
// without a change to the host.
//
// It stands in front of SDL's window, present, event and sound-queue calls,
// hands each one on to SDL at once, and keeps:
//   - when the window was created, when the host first looked at its events
//     (the machine is running then), when the first picture was presented,
//     and the first one with anything but black on it (the title screen),
//     on CLOCK_MONOTONIC, against PORUTANGA_PROBE_T0, the clock the launcher
//     (bench/run_probe.cpp) read just before it started the process;
//   - the sound device's format and buffer as SDL opened it (what the host
//     asked for and what it got);
//   - each buffer the device's thread asked the host's callback for: how
//     many, and the wall time between two (the device's period), and how
//     long the callback took to render it.
// At exit it writes "key value..." lines to PORUTANGA_PROBE_OUT (default
// standard error). With PORUTANGA_PROBE_GAMEPAD set, a gamepad (SDL's
// virtual joystick) is plugged in as soon as SDL's game-controller part
// starts, as a player's pad would be. SDL's virtual joystick has no device
// node, so the host cannot sleep on it and polls for it; with
// PORUTANGA_PROBE_GAMEPAD=node the probe gives it one, as a real pad's
// /dev/input/eventN would be: a named pipe of its own, which it answers
// SDL_GameControllerPath with, and whose writing end it holds open (a pad
// left alone: nothing is written to it). With PORUTANGA_PROBE_PAD_PRESSES=N
// as well, the pad's button X (which the game has no use for; or
// PORUTANGA_PROBE_PAD_BUTTON=start) is pressed N times, from 2 s on, a
// little over a quarter of a second apart, each press also written to the
// node as a real pad's would be; it keeps how long each press waited for
// the host to take in its event. With PORUTANGA_PROBE_PRESENTS=FILE, every
// present's time (ms after the first) and the rectangles it updated go to
// FILE, one present a line: "T x y w h x y w h ..." (a whole-window present
// is one rectangle of the window's size); the floor programs replay it.
#include <SDL.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

long long monotonic_ns() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

struct Probe {
  long long t0 = -1;
  long long loaded = -1;          // when the dynamic loader ran this library
  long long window_created = -1;  // SDL_CreateWindow returned
  long long first_poll = -1;      // the host's first look at its events: the machine runs
  long long first_present = -1;
  long long first_picture = -1;  // first present with a pixel that is not black
  long long presents = 0;
  bool opened_audio = false;
  SDL_AudioSpec want{};
  SDL_AudioSpec have{};
  SDL_AudioDeviceID device = 0;
  SDL_AudioCallback callback = nullptr;  // the host's
  void* userdata = nullptr;
  long long last_buffer = -1;
  std::vector<long long> gaps;     // ns between two buffers
  std::vector<long long> renders;  // ns in the host's callback
  std::string pad_dir;             // the folder of the pad's node, made by the probe
  std::string pad_node;            // the node
  int pad_writer = -1;
  int pad_index = -1;                  // the virtual pad's device index
  std::atomic<long long> pressed{-1};  // the pad's latest press not yet taken in
  std::vector<long long> press_seen;   // ns from a press to the host taking in its event
  std::string schedule;                // the presents, when PORUTANGA_PROBE_PRESENTS asks
};

Probe& probe() {
  static Probe p;
  return p;
}

template <typename F>
F next(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

bool any_colour(const void* pixels, int width, int height, int pitch, int bytes_per_pixel) {
  const auto* base = static_cast<const unsigned char*>(pixels);
  for (int y = 0; y < height; ++y) {
    const unsigned char* row = base + static_cast<long>(y) * pitch;
    for (int x = 0; x < width; ++x) {
      const unsigned char* p = row + x * bytes_per_pixel;
      // Red, green and blue only: the fourth byte of 32-bit formats is
      // alpha or padding.
      if (p[0] != 0 || p[1] != 0 || p[2] != 0) return true;
    }
  }
  return false;
}

// `scan_ns`: what looking at the pixels cost, which is the probe's and not
// the host's, so it is taken off the time the present finished.
void presented(bool has_colour, long long scan_ns) {
  Probe& p = probe();
  const long long now = monotonic_ns() - scan_ns;
  ++p.presents;
  if (p.first_present < 0) p.first_present = now;
  if (has_colour && p.first_picture < 0) p.first_picture = now;
}

// One line of the present schedule (PORUTANGA_PROBE_PRESENTS).
void keep_present(long long now, const SDL_Rect* rects, int count) {
  Probe& p = probe();
  if (std::getenv("PORUTANGA_PROBE_PRESENTS") == nullptr) return;
  char line[64];
  std::snprintf(line, sizeof line, "%.3f",
                static_cast<double>(now - (p.first_present < 0 ? now : p.first_present)) / 1e6);
  p.schedule += line;
  for (int i = 0; i < count; ++i) {
    std::snprintf(line, sizeof line, " %d %d %d %d", rects[i].x, rects[i].y, rects[i].w,
                  rects[i].h);
    p.schedule += line;
  }
  p.schedule += '\n';
}

double since_t0_ms(long long t) {
  const Probe& p = probe();
  if (t < 0 || p.t0 < 0) return -1.0;
  return static_cast<double>(t - p.t0) / 1e6;
}

__attribute__((constructor)) void on_load() {
  Probe& p = probe();
  p.loaded = monotonic_ns();
  if (const char* t0 = std::getenv("PORUTANGA_PROBE_T0")) p.t0 = std::atoll(t0);
}

// The virtual pad's node: a named pipe, its writing end held open so that
// the host's reader never sees it hang up.
void make_pad_node() {
  Probe& p = probe();
  const char* tmp = std::getenv("TMPDIR");
  std::string dir =
      std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/porutanga-pad-XXXXXX";
  if (::mkdtemp(dir.data()) == nullptr) return;
  const std::string node = dir + "/event0";
  if (::mkfifo(node.c_str(), 0600) != 0) {
    ::rmdir(dir.c_str());
    return;
  }
  p.pad_dir = dir;
  p.pad_node = node;
  p.pad_writer = ::open(node.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
}

// What a real pad's node gets for a change: an evdev event and its report.
void write_pad_node() {
  const Probe& p = probe();
  if (p.pad_writer < 0) return;
  const char event[48] = {};
  if (::write(p.pad_writer, event, sizeof event) < 0) return;
}

void press_pad(int presses, SDL_GameControllerButton button) {
  Probe& p = probe();
  std::this_thread::sleep_for(std::chrono::seconds(2));
  SDL_Joystick* pad = SDL_JoystickOpen(p.pad_index);
  if (pad == nullptr) return;
  for (int i = 0; i < presses; ++i) {
    // Not in step with any period of the host's.
    std::this_thread::sleep_for(std::chrono::milliseconds(150 + 7 * (i % 11)));
    p.pressed.store(monotonic_ns());
    SDL_JoystickSetVirtualButton(pad, button, SDL_PRESSED);
    write_pad_node();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    SDL_JoystickSetVirtualButton(pad, button, SDL_RELEASED);
    write_pad_node();
  }
}

void start_pressing() {
  const char* presses = std::getenv("PORUTANGA_PROBE_PAD_PRESSES");
  if (presses == nullptr || std::atoi(presses) <= 0) return;
  const char* name = std::getenv("PORUTANGA_PROBE_PAD_BUTTON");
  const SDL_GameControllerButton button = name != nullptr && std::strcmp(name, "start") == 0
                                              ? SDL_CONTROLLER_BUTTON_START
                                              : SDL_CONTROLLER_BUTTON_X;
  std::thread(press_pad, std::atoi(presses), button).detach();
}

// The value at fraction `f` of the way through `v` sorted, in ms.
double ms_at(std::vector<long long> v, double f) {
  if (v.empty()) return 0.0;
  std::sort(v.begin(), v.end());
  const size_t i = static_cast<size_t>(f * static_cast<double>(v.size() - 1) + 0.5);
  return static_cast<double>(v[std::min(i, v.size() - 1)]) / 1e6;
}

void remove_pad_node() {
  Probe& p = probe();
  if (p.pad_writer >= 0) ::close(p.pad_writer);
  p.pad_writer = -1;
  if (!p.pad_node.empty()) ::unlink(p.pad_node.c_str());
  if (!p.pad_dir.empty()) ::rmdir(p.pad_dir.c_str());
}

__attribute__((destructor)) void on_unload() {
  remove_pad_node();
  const Probe& p = probe();
  FILE* out = stderr;
  const char* path = std::getenv("PORUTANGA_PROBE_OUT");
  if (path != nullptr && *path != '\0') out = std::fopen(path, "w");
  if (out == nullptr) return;
  if (const char* path = std::getenv("PORUTANGA_PROBE_PRESENTS")) {
    if (FILE* f = std::fopen(path, "w")) {
      std::fputs(p.schedule.c_str(), f);
      std::fclose(f);
    }
  }
  std::fprintf(out, "loaded_ms %.3f\n", since_t0_ms(p.loaded));
  std::fprintf(out, "window_created_ms %.3f\n", since_t0_ms(p.window_created));
  std::fprintf(out, "first_poll_ms %.3f\n", since_t0_ms(p.first_poll));
  std::fprintf(out, "first_present_ms %.3f\n", since_t0_ms(p.first_present));
  std::fprintf(out, "first_picture_ms %.3f\n", since_t0_ms(p.first_picture));
  std::fprintf(out, "presents %lld\n", p.presents);
  if (!p.press_seen.empty()) {
    std::fprintf(out, "pad_press_seen_ms presses %zu median %.3f max %.3f\n", p.press_seen.size(),
                 ms_at(p.press_seen, 0.5), ms_at(p.press_seen, 1.0));
  }
  if (p.opened_audio) {
    std::fprintf(out, "audio_want freq %d samples %u channels %u format 0x%04X\n", p.want.freq,
                 static_cast<unsigned>(p.want.samples), static_cast<unsigned>(p.want.channels),
                 static_cast<unsigned>(p.want.format));
    std::fprintf(out, "audio_have freq %d samples %u channels %u format 0x%04X\n", p.have.freq,
                 static_cast<unsigned>(p.have.samples), static_cast<unsigned>(p.have.channels),
                 static_cast<unsigned>(p.have.format));
    std::fprintf(out, "buffers %zu\n", p.renders.size());
    std::fprintf(out, "buffer_gap_ms median %.3f p99 %.3f max %.3f\n", ms_at(p.gaps, 0.5),
                 ms_at(p.gaps, 0.99), ms_at(p.gaps, 1.0));
    std::fprintf(out, "render_ms median %.4f p99 %.4f max %.4f\n", ms_at(p.renders, 0.5),
                 ms_at(p.renders, 0.99), ms_at(p.renders, 1.0));
  }
  if (out != stderr) std::fclose(out);
}

// Until the first picture with colour in it: whether the window's surface
// has any, and how long looking took (so that it is not counted).
struct SurfaceLook {
  bool colour = false;
  long long scan = 0;
};

SurfaceLook look_at_surface(SDL_Window* window) {
  SurfaceLook look;
  if (probe().first_picture >= 0) return look;
  const long long start = monotonic_ns();
  if (SDL_Surface* s = SDL_GetWindowSurface(window)) {
    look.colour = any_colour(s->pixels, s->w, s->h, s->pitch, s->format->BytesPerPixel);
  }
  look.scan = monotonic_ns() - start;
  return look;
}

}  // namespace

extern "C" {

int SDL_InitSubSystem(Uint32 flags) {
  static auto real = next<int (*)(Uint32)>("SDL_InitSubSystem");
  const int result = real(flags);
  if (result == 0 && (flags & SDL_INIT_GAMECONTROLLER) != 0 &&
      std::getenv("PORUTANGA_PROBE_GAMEPAD") != nullptr) {
    static bool plugged = false;
    if (!plugged) {
      plugged = true;
      if (std::strcmp(std::getenv("PORUTANGA_PROBE_GAMEPAD"), "node") == 0) make_pad_node();
      probe().pad_index = SDL_JoystickAttachVirtual(
          SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX, SDL_CONTROLLER_BUTTON_MAX, 0);
      if (probe().pad_index >= 0) start_pressing();
    }
  }
  return result;
}

// The virtual pad, which SDL names no node for, gets the probe's.
const char* SDL_GameControllerPath(SDL_GameController* controller) {
  static auto real = next<const char* (*)(SDL_GameController*)>("SDL_GameControllerPath");
  const char* path = real != nullptr ? real(controller) : nullptr;
  if (path == nullptr && !probe().pad_node.empty()) return probe().pad_node.c_str();
  return path;
}

SDL_Window* SDL_CreateWindow(const char* title, int x, int y, int w, int h, Uint32 flags) {
  static auto real =
      next<SDL_Window* (*)(const char*, int, int, int, int, Uint32)>("SDL_CreateWindow");
  SDL_Window* window = real(title, x, y, w, h, flags);
  if (probe().window_created < 0) probe().window_created = monotonic_ns();
  return window;
}

// The host's look at its events (SDL_PollEvent, or SDL_PeepEvents taking
// them): the first one, and a press of the pad taken in.
void looked_at_events(const SDL_Event* taken, int count) {
  Probe& p = probe();
  if (p.first_poll < 0) p.first_poll = monotonic_ns();
  for (int i = 0; taken != nullptr && i < count; ++i) {
    if (taken[i].type != SDL_CONTROLLERBUTTONDOWN) continue;
    const long long pressed = p.pressed.exchange(-1);
    if (pressed >= 0) p.press_seen.push_back(monotonic_ns() - pressed);
  }
}

int SDL_PollEvent(SDL_Event* event) {
  static auto real = next<int (*)(SDL_Event*)>("SDL_PollEvent");
  const int got = real(event);
  looked_at_events(event, got != 0 ? 1 : 0);
  return got;
}

int SDL_PeepEvents(SDL_Event* events, int count, SDL_eventaction action, Uint32 min_type,
                   Uint32 max_type) {
  static auto real =
      next<int (*)(SDL_Event*, int, SDL_eventaction, Uint32, Uint32)>("SDL_PeepEvents");
  const int got = real(events, count, action, min_type, max_type);
  if (action == SDL_GETEVENT) looked_at_events(events, got);
  return got;
}

int SDL_UpdateWindowSurface(SDL_Window* window) {
  static auto real = next<int (*)(SDL_Window*)>("SDL_UpdateWindowSurface");
  const SurfaceLook look = look_at_surface(window);
  const int result = real(window);
  SDL_Rect whole{0, 0, 0, 0};
  SDL_GetWindowSize(window, &whole.w, &whole.h);
  keep_present(monotonic_ns() - look.scan, &whole, 1);
  presented(look.colour, look.scan);
  return result;
}

int SDL_UpdateWindowSurfaceRects(SDL_Window* window, const SDL_Rect* rects, int count) {
  static auto real =
      next<int (*)(SDL_Window*, const SDL_Rect*, int)>("SDL_UpdateWindowSurfaceRects");
  const SurfaceLook look = look_at_surface(window);
  const int result = real(window, rects, count);
  keep_present(monotonic_ns() - look.scan, rects, count);
  presented(look.colour, look.scan);
  return result;
}

void SDL_RenderPresent(SDL_Renderer* renderer) {
  static auto real = next<void (*)(SDL_Renderer*)>("SDL_RenderPresent");
  bool colour = false;
  long long scan = 0;
  if (probe().first_picture < 0) {
    const long long start = monotonic_ns();
    int w = 0, h = 0;
    if (SDL_GetRendererOutputSize(renderer, &w, &h) == 0 && w > 0 && h > 0) {
      std::vector<unsigned char> pixels(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
      if (SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_RGB888, pixels.data(), w * 4) ==
          0) {
        colour = any_colour(pixels.data(), w, h, w * 4, 4);
      }
    }
    scan = monotonic_ns() - start;
  }
  real(renderer);
  presented(colour, scan);
}

}  // extern "C"

namespace {

void SDLCALL timed_callback(void*, Uint8* stream, int length) {
  Probe& p = probe();
  const long long start = monotonic_ns();
  if (p.last_buffer >= 0) p.gaps.push_back(start - p.last_buffer);
  p.last_buffer = start;
  p.callback(p.userdata, stream, length);
  p.renders.push_back(monotonic_ns() - start);
}

}  // namespace

extern "C" {

SDL_AudioDeviceID SDL_OpenAudioDevice(const char* name, int capture, const SDL_AudioSpec* want,
                                      SDL_AudioSpec* have, int allowed) {
  static auto real =
      next<SDL_AudioDeviceID (*)(const char*, int, const SDL_AudioSpec*, SDL_AudioSpec*, int)>(
          "SDL_OpenAudioDevice");
  SDL_AudioSpec asked{};
  if (want != nullptr) asked = *want;
  Probe& p = probe();
  if (capture == 0 && asked.callback != nullptr) {
    // The device closes in long silences and opens again: one thread at a
    // time runs the callback.
    p.callback = asked.callback;
    p.userdata = asked.userdata;
    p.last_buffer = -1;
    asked.callback = timed_callback;
  }
  const SDL_AudioDeviceID id =
      real(name, capture, want != nullptr ? &asked : nullptr, have, allowed);
  if (id != 0 && capture == 0) {
    p.opened_audio = true;
    p.device = id;
    if (want != nullptr) p.want = *want;
    if (have != nullptr) p.have = *have;
  }
  return id;
}

}  // extern "C"
