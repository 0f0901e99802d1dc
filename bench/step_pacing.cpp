// Step pacing of the window host against the real clock.
//
// Each play step reads the SPACE key's group twice (INT 18h, AX = 0406h) near
// its start and scrolls the cave with the graphics ROM's GROLL (INT AEh)
// once, a little later; nothing else raises either. For each step this
// program keeps the machine time of its first SPACE read (the step's start)
// and of its scroll, with the host's monotonic clock at those moments, and
// prints for both:
//   - the machine time between consecutive steps of a game;
//   - how far the wall-clock interval between two steps strays from their
//     machine-time interval (the jitter a player sees);
//   - how far each step's wall clock less its machine time strays from the
//     run's median of that (a steady lag is not seen; its changes are);
// the last two from each game's second step on, the first step of a game
// apart; and the machine time from a step's start to its scroll.
//
// The run is the real one: host::run_window, its WindowHost and Computer, as
// `porutanga --window --script FILE --trace FILE` runs them. The --trace
// writer is the one thing replaced: it buffers a megabyte at a time and
// writes under a temporary name, so its lines cannot be timestamped as they
// come. This file defines host::TraceFile's members itself; the linker then
// takes these definitions and never pulls trace_file.cpp's object out of the
// host library. Recording an event costs two clock reads; every other event
// costs a comparison, so the trace adds nothing measurable to the pacing.
//
//   porutanga_step_pacing [--seconds N] [--samples FILE] [HOST OPTIONS]
//
// HOST OPTIONS go to the window host after --window --script (e.g. --mute,
// --scale 3). Without SDL_VIDEODRIVER it sets what bench/window_cpu.sh
// does: the offscreen video driver (the window finds no GPU by itself) and
// the dummy sound driver.
// --samples writes a "machine_us wall_ns cpu_ns" line for each step.
//
// It also says what share of one core the process took between the steps
// of a game (the game in play) and in the rest of the run (the title screen
// and the game-over pause), from CLOCK_PROCESS_CPUTIME_ID at each step.
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <variant>
#include <vector>

#include "game/game.hpp"
#include "host/cli/options.hpp"
#include "host/common/trace_file.hpp"
#include "host/window/window.hpp"

namespace {

using Wall = std::chrono::steady_clock;

struct Sample {
  uint64_t machine_ns;
  int64_t wall_ns;
  int64_t cpu_ns;  // the process's processor time so far, all threads
};

int64_t wall_now() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Wall::now().time_since_epoch())
      .count();
}

int64_t cpu_now() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

constexpr uint16_t kKeyboardBios = 0x18;
constexpr uint16_t kSenseSpaceGroup = 0x0406;
constexpr uint16_t kGroll = 0xAE;
// A step's two SPACE reads are microseconds apart; steps are 80 ms apart.
constexpr uint64_t kSameStepNs = 5 * pc98::kNanosPerMilli;
// Longer than this between two steps is a game over and a new game.
constexpr uint64_t kNewGameNs = 500 * pc98::kNanosPerMilli;
constexpr uint64_t kStepNs = 80 * pc98::kNanosPerMilli;

std::vector<Sample> starts;   // first SPACE read of each step
std::vector<Sample> scrolls;  // INT AEh of each step
uint64_t last_space_read = 0;
bool read_space = false;

}  // namespace

// ------------------------------------------------ the --trace writer, replaced

namespace host {

std::string format_trace_event(const pc98::TraceEvent& event) {
  return std::to_string(event.time / pc98::kNanosPerMicro) + " event";
}

Result<> TraceFile::open(const std::string& /*path*/, OutputErrorReport /*report*/) {
  starts.clear();
  scrolls.clear();
  starts.reserve(1 << 14);
  scrolls.reserve(1 << 14);
  read_space = false;
  return {};
}

void TraceFile::trace(const pc98::TraceEvent& event) {
  if (event.kind != pc98::TraceEvent::Kind::Int) return;
  if (event.a == kGroll) {
    scrolls.push_back(Sample{event.time, wall_now(), cpu_now()});
  } else if (event.a == kKeyboardBios && event.regs.ax == kSenseSpaceGroup) {
    if (!read_space || event.time - last_space_read > kSameStepNs) {
      starts.push_back(Sample{event.time, wall_now(), cpu_now()});
    }
    read_space = true;
    last_space_read = event.time;
  }
}

Result<> TraceFile::finish() { return {}; }

}  // namespace host

// ------------------------------------------------------------------ the run

namespace {

double ms(double ns) { return ns / 1e6; }

// The p-th percentile (0..100) of `values`, nearest rank.
double percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0.0;
  std::sort(values.begin(), values.end());
  const double rank = std::ceil(p / 100.0 * static_cast<double>(values.size()));
  const size_t index =
      static_cast<size_t>(std::clamp(rank, 1.0, static_cast<double>(values.size())));
  return values[index - 1];
}

struct Series {
  int games = 0;
  std::vector<double> machine_gaps;  // ns, within a game
  // From a game's second step on: |wall gap - machine gap| between steps,
  // and how far each step's (wall - machine) strays from the run's median.
  std::vector<double> wall_strays;
  std::vector<double> offsets;
  // The same stray for each game's first step, which follows the game's
  // set-up: its costs pass without a word to the host until the next due
  // event, so machine time is then a little ahead of the host's clock.
  std::vector<double> first_offsets;
  int exact = 0;          // gaps of exactly 80 ms
  int close = 0;          // gaps within 0.1 ms of 80 ms
  int64_t play_wall = 0;  // wall time between the steps of a game
  int64_t play_cpu = 0;   // processor time in it
};

Series analyse(const std::vector<Sample>& samples) {
  Series s;
  if (samples.empty()) return s;
  s.games = 1;
  std::vector<double> offsets;
  for (const Sample& x : samples) {
    offsets.push_back(static_cast<double>(x.wall_ns - static_cast<int64_t>(x.machine_ns)));
  }
  const double median_offset = percentile(offsets, 50);
  bool first = true;
  for (size_t i = 0; i < samples.size(); ++i) {
    const bool previous_first = first;
    if (i > 0) {
      const uint64_t gap = samples[i].machine_ns - samples[i - 1].machine_ns;
      first = gap > kNewGameNs;
      if (first) {
        ++s.games;
      } else {
        if (gap == kStepNs) ++s.exact;
        if (gap + pc98::kNanosPerMilli / 10 >= kStepNs &&
            gap <= kStepNs + pc98::kNanosPerMilli / 10) {
          ++s.close;
        }
        s.machine_gaps.push_back(static_cast<double>(gap));
        const int64_t wall_gap = samples[i].wall_ns - samples[i - 1].wall_ns;
        s.play_wall += wall_gap;
        s.play_cpu += samples[i].cpu_ns - samples[i - 1].cpu_ns;
        if (!previous_first) {
          s.wall_strays.push_back(
              std::abs(static_cast<double>(wall_gap) - static_cast<double>(gap)));
        }
      }
    }
    const double stray = std::abs(offsets[i] - median_offset);
    (first ? s.first_offsets : s.offsets).push_back(stray);
  }
  return s;
}

void print(const char* what, const Series& s) {
  std::printf("  %s, machine time between steps: median %.3f ms, min %.3f ms, max %.3f ms; ", what,
              ms(percentile(s.machine_gaps, 50)), ms(percentile(s.machine_gaps, 0)),
              ms(percentile(s.machine_gaps, 100)));
  std::printf("%d of %zu exactly 80 ms, %d within 0.1 ms of it\n", s.exact, s.machine_gaps.size(),
              s.close);
  std::printf(
      "  %s, wall-clock jitter of the interval (|wall - machine|): median %.3f ms, 99th "
      "percentile %.3f ms, max %.3f ms\n",
      what, ms(percentile(s.wall_strays, 50)), ms(percentile(s.wall_strays, 99)),
      ms(percentile(s.wall_strays, 100)));
  std::printf(
      "  %s, wall clock off the run's median (wall - machine): median %.3f ms, 99th percentile "
      "%.3f ms, max %.3f ms; a game's first step: median %.3f ms, max %.3f ms\n",
      what, ms(percentile(s.offsets, 50)), ms(percentile(s.offsets, 99)),
      ms(percentile(s.offsets, 100)), ms(percentile(s.first_offsets, 50)),
      ms(percentile(s.first_offsets, 100)));
}

std::string play_script(int seconds) {
  // The pattern of the other benchmarks: RETURN every 8 s (a new game after
  // each game over), SPACE held for 160 ms of every 400 ms.
  std::string text = "# " + std::to_string(seconds) + " s of play for the step pacing benchmark\n";
  for (int t = 1000; t < (seconds - 1) * 1000; t += 400) {
    if (t % 8000 == 1000) text += std::to_string(t) + "ms tap RETURN 150ms\n";
    text += std::to_string(t + 200) + "ms press SPACE\n";
    text += std::to_string(t + 360) + "ms release SPACE\n";
  }
  text += std::to_string(seconds) + "s end\n";
  return text;
}

int usage() {
  std::fputs("usage: porutanga_step_pacing [--seconds N] [--samples FILE] [HOST OPTIONS]\n",
             stderr);
  return 2;
}

}  // namespace

int main(int argc, char* argv[]) {
  int seconds = 30;
  std::string samples_file;
  std::vector<std::string> extra;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--seconds" && i + 1 < argc) {
      seconds = std::atoi(argv[++i]);
      if (seconds < 3) return usage();
    } else if (arg == "--samples" && i + 1 < argc) {
      samples_file = argv[++i];
    } else {
      extra.push_back(arg);
    }
  }
  if (std::getenv("SDL_VIDEODRIVER") == nullptr) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
  }

  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("porutanga-pacing-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string script = (dir / "play.scn").string();
  std::ofstream(script) << play_script(seconds);

  std::vector<std::string> args{"--window", "--script", script, "--trace",
                                (dir / "trace").string()};
  args.insert(args.end(), extra.begin(), extra.end());
  auto parsed = host::parse_options(args);
  if (!parsed) {
    std::fprintf(stderr, "porutanga_step_pacing: %s\n", parsed.error().message.c_str());
    std::filesystem::remove_all(dir);
    return 2;
  }
  // The text screen the host prints at the end is of no interest here.
  std::fflush(stdout);
  const int saved_stdout = dup(STDOUT_FILENO);
  if (std::freopen("/dev/null", "w", stdout) == nullptr) return 1;
  const int64_t run_start_wall = wall_now();
  const int64_t run_start_cpu = cpu_now();
  const int status = host::run_window(*parsed, porutanga::program_entry);
  const int64_t run_end_cpu = cpu_now();
  const int64_t run_end_wall = wall_now();
  std::fflush(stdout);
  dup2(saved_stdout, STDOUT_FILENO);
  close(saved_stdout);
  std::filesystem::remove_all(dir);
  if (status != 0) {
    std::fprintf(stderr, "porutanga_step_pacing: the window host ended with status %d\n", status);
    return 1;
  }

  if (!samples_file.empty()) {
    std::ofstream out(samples_file);
    for (const auto* list : {&starts, &scrolls}) {
      const char* name = list == &starts ? "start" : "scroll";
      for (const Sample& x : *list) {
        out << name << ' ' << x.machine_ns / pc98::kNanosPerMicro << ' ' << x.wall_ns << ' '
            << x.cpu_ns << '\n';
      }
    }
  }

  const Series start = analyse(starts);
  const Series scroll = analyse(scrolls);
  if (scroll.machine_gaps.empty() || starts.size() != scrolls.size()) {
    std::fprintf(stderr,
                 "porutanga_step_pacing: %zu step starts and %zu scrolls: no two steps in a row, "
                 "or steps not as expected\n",
                 starts.size(), scrolls.size());
    return 1;
  }
  std::vector<double> to_scroll;
  for (size_t i = 0; i < starts.size(); ++i) {
    to_scroll.push_back(static_cast<double>(scrolls[i].machine_ns - starts[i].machine_ns));
  }

  std::printf("step pacing (window, %d s of play): %zu play steps in %d games\n", seconds,
              scrolls.size(), scroll.games);
  print("start (first SPACE read)", start);
  print("scroll (INT AEh)", scroll);
  std::printf(
      "  machine time from a step's start to its scroll: median %.3f ms, min %.3f ms, max %.3f "
      "ms\n",
      ms(percentile(to_scroll, 50)), ms(percentile(to_scroll, 0)), ms(percentile(to_scroll, 100)));
  const double run_wall = static_cast<double>(run_end_wall - run_start_wall);
  const double run_cpu = static_cast<double>(run_end_cpu - run_start_cpu);
  const double rest_wall = run_wall - static_cast<double>(scroll.play_wall);
  std::printf(
      "  processor: %.1f %% of one core in play (%.1f s between the steps of a game), %.1f %% "
      "the rest of the run (title, game over), %.1f %% over all %.1f s\n",
      100.0 * static_cast<double>(scroll.play_cpu) / static_cast<double>(scroll.play_wall),
      static_cast<double>(scroll.play_wall) / 1e9,
      100.0 * (run_cpu - static_cast<double>(scroll.play_cpu)) / rest_wall,
      100.0 * run_cpu / run_wall, run_wall / 1e9);
  return 0;
}
