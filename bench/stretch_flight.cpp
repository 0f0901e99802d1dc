// The stretch onto a full screen, timed over the long recorded flight
// without a display: the machine plays the flight (tests/replays/long-flight.scn,
// its dumps left out) as fast as it can, and at every retrace the picture
// kept from frame to frame is stretched where it changed onto a screen in
// memory, as the window does without a GPU. Only the stretch is timed (the
// thread's processor clock around it), so that the figure is not moved by
// the display server, the sound or the wakes; after each frame the lines
// stretched are put out of the caches and memory (the most a change can
// cost; on X the display server's read leaves them in the shared cache,
// and the window's figure beside its floor is bench/window_floor.sh's).
//
//   porutanga_stretch_flight [--runs N] [--scale N] [--square] WIDTH HEIGHT
//
// Prints, for the fastest of N runs (default 5) of the whole flight: the
// processor time the stretches took, the pixels stretched, and the time a
// pixel. The defaults stretch the 4:3 picture at --scale 2 (1280 x 960) onto
// 1440 x 1080, what full screen on a 1920 x 1080 display does.
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <variant>
#include <vector>

#include "game/game.hpp"
#include "host/render/picture.hpp"
#include "host/render/scale.hpp"
#include "host/render/stretch.hpp"
#include "host/run/player.hpp"
#include "host/run/scenario.hpp"
#include "machine/host.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

int64_t thread_cpu_ns() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

struct Totals {
  int64_t ns = 0;
  uint64_t pixels = 0, areas = 0, frames = 0;
};

class StretchingHost final : public pc98::Host {
 public:
  StretchingHost(host::ScenarioPlayer& player, const host::Scaler& scaler,
                 const host::Stretcher& stretcher)
      : player_(player),
        scaler_(scaler),
        stretcher_(stretcher),
        screen_(static_cast<size_t>(stretcher.width()) * static_cast<size_t>(stretcher.height())) {}

  uint64_t next_event() override { return player_.next_time(); }
  uint64_t advance(pc98::Panel& panel, uint64_t target) override {
    return player_.advance(panel, target);
  }
  void frame(pc98::Panel& panel) override {
    if (!picture_.update(panel.screen())) return;
    areas_.clear();
    picture_.changed_areas(scaler_, areas_);
    auto* to = reinterpret_cast<uint8_t*>(screen_.data());
    const int pitch = stretcher_.width() * static_cast<int>(sizeof(uint32_t));
    const int64_t start = thread_cpu_ns();
    for (const host::Area& area : areas_) {
      const host::Area reach = stretcher_.reach(area);
      stretcher_.stretch(scaler_, picture_.frame(), to, pitch, reach);
      totals_.pixels += static_cast<uint64_t>(reach.w) * static_cast<uint64_t>(reach.h);
    }
    totals_.ns += thread_cpu_ns() - start;
    totals_.areas += areas_.size();
    ++totals_.frames;
#if defined(__SSE2__)
    // The lines stretched leave the caches, outside the time taken: each
    // change then finds its lines in memory alone.
    for (const host::Area& area : areas_) {
      const host::Area reach = stretcher_.reach(area);
      for (int y = reach.y; y < reach.y + reach.h; ++y) {
        const uint8_t* line = to + static_cast<ptrdiff_t>(y) * pitch;
        for (int x = reach.x; x < reach.x + reach.w; x += 16) _mm_clflush(line + 4 * x);
      }
    }
#endif
  }

  const Totals& totals() const { return totals_; }

 private:
  host::ScenarioPlayer& player_;
  const host::Scaler& scaler_;
  const host::Stretcher& stretcher_;
  host::LivePicture picture_{host::PixelOrder::kXrgbWord};
  std::vector<host::Area> areas_;
  std::vector<uint32_t> screen_;
  Totals totals_;
};

int usage() {
  std::fprintf(stderr,
               "usage: porutanga_stretch_flight [--runs N] [--scale N] [--square] WIDTH HEIGHT\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 5, scale = 2, width = 1440, height = 1080;
  bool four_by_three = true;
  std::vector<std::string> sizes;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--runs" && i + 1 < argc) {
      runs = std::max(1, std::atoi(argv[++i]));
    } else if (arg == "--scale" && i + 1 < argc) {
      scale = std::max(1, std::atoi(argv[++i]));
    } else if (arg == "--square") {
      four_by_three = false;
    } else if (!arg.empty() && arg[0] != '-') {
      sizes.push_back(arg);
    } else {
      return usage();
    }
  }
  if (sizes.size() == 2) {
    width = std::atoi(sizes[0].c_str());
    height = std::atoi(sizes[1].c_str());
  } else if (!sizes.empty()) {
    return usage();
  }
  if (width < 1 || height < 1) return usage();
  const char* source = std::getenv("PORUTANGA_SOURCE_DIR");
  const std::string path =
      std::string(source != nullptr ? source : ".") + "/tests/replays/long-flight.scn";
  auto loaded = host::load_scenario(path);
  if (!loaded.ok()) {
    std::fprintf(stderr, "porutanga_stretch_flight: %s\n", loaded.error().message.c_str());
    return 1;
  }
  host::Scenario scenario = *std::move(loaded);
  host::drop_dumps(scenario);

  const host::Scaler scaler(scale, four_by_three);
  const host::Stretcher stretcher(scaler, width, height);
  Totals best;
  for (int run = 0; run < runs; ++run) {
    host::ScenarioPlayer player(scenario);
    StretchingHost stretching(player, scaler, stretcher);
    pc98::Computer computer(pc98::Settings{});
    computer.run(stretching, porutanga::program_entry, "");
    if (run == 0 || stretching.totals().ns < best.ns) best = stretching.totals();
  }
  std::printf(
      "%d x %d from %d x %d: %.2f ms of processor for %llu frames, %llu areas, %.2f Mpixels "
      "(%.2f ns a pixel), fastest of %d runs\n",
      width, height, scaler.width(), scaler.height(), static_cast<double>(best.ns) / 1e6,
      static_cast<unsigned long long>(best.frames), static_cast<unsigned long long>(best.areas),
      static_cast<double>(best.pixels) / 1e6,
      best.pixels > 0 ? static_cast<double>(best.ns) / static_cast<double>(best.pixels) : 0.0,
      runs);
  return 0;
}
