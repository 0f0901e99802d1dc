// What a pass over SDL's events costs the window host at a wake with
// nothing come: SDL's pump (on X: the connection asked four times, the
// device monitors polled) and its queue taken, against the queue taken
// alone, which is what the host does where its wait said nothing came
// (src/host/window/event_wait.hpp). A window as the host's (SDL's plain
// framebuffer, the game controllers started) on the display SDL finds
// (DISPLAY); each pass after a sleep of a retrace and a bit, so that the
// caches are as cold as at the host's wakes.
//
//   porutanga_sdl_pump_cost [--passes N]
//
// Prints the median and the 90th percentile of the thread's processor
// time for each kind of pass, N of each (default 300), taken in turns.
#include <SDL.h>
#include <time.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

int64_t thread_ns() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

void take_queue() {
  SDL_Event event;
  while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
  }
}

double us_at(std::vector<int64_t> ns, double fraction) {
  std::sort(ns.begin(), ns.end());
  const auto at = static_cast<size_t>(fraction * static_cast<double>(ns.size() - 1));
  return static_cast<double>(ns[at]) / 1e3;
}

}  // namespace

int main(int argc, char* argv[]) {
  int passes = 300;
  if (argc == 3 && std::strcmp(argv[1], "--passes") == 0) {
    passes = std::atoi(argv[2]);
  } else if (argc != 1) {
    std::fputs("usage: porutanga_sdl_pump_cost [--passes N]\n", stderr);
    return 2;
  }
  if (passes <= 0) {
    std::fputs("porutanga_sdl_pump_cost: --passes wants a positive count\n", stderr);
    return 2;
  }
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "porutanga_sdl_pump_cost: %s\n", SDL_GetError());
    return 1;
  }
  SDL_Window* window = SDL_CreateWindow("pump", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                        640, 480, SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE);
  if (window == nullptr) {
    std::fprintf(stderr, "porutanga_sdl_pump_cost: %s\n", SDL_GetError());
    return 1;
  }
  SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
  // The window mapped and its first events gone.
  for (int i = 0; i < 50; ++i) {
    SDL_PumpEvents();
    take_queue();
    SDL_Delay(10);
  }
  std::vector<int64_t> pumped, queue_only;
  for (int i = 0; i < passes; ++i) {
    SDL_Delay(18);
    int64_t start = thread_ns();
    SDL_PumpEvents();
    take_queue();
    pumped.push_back(thread_ns() - start);
    SDL_Delay(18);
    start = thread_ns();
    take_queue();
    queue_only.push_back(thread_ns() - start);
  }
  std::printf("video driver %s, %d passes of each\n", SDL_GetCurrentVideoDriver(), passes);
  std::printf("  pumped, then the queue taken: median %.1f us, 90th percentile %.1f us\n",
              us_at(pumped, 0.5), us_at(pumped, 0.9));
  std::printf("  the queue taken alone:        median %.1f us, 90th percentile %.1f us\n",
              us_at(queue_only, 0.5), us_at(queue_only, 0.9));
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
