// What one wake from a sleep costs this machine's processor, with nothing
// done at it: the floor under every real-time host, which wakes for each
// picture it shows and each buffer of sound. On a virtual machine the cost
// grows with the sleep (the processor is given back and comes back cold),
// so it is measured for each length the window host sleeps in play.
//
//   porutanga_wake_cost [--wakes N] [MS ...]
//
// For each length (default: 2 ms; 17.7, a retrace; 21.3, a buffer of
// sound; 35.5, two retraces) one thread sleeps N times (default 300) to
// deadlines that far apart and prints its own processor time a wake. Then
// two threads on one processor sleep the buffer's length, the second
// woken 0.3 ms after the first: what a wake costs right after another.
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <time.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int64_t kNanosPerSecond = 1000 * 1000 * 1000;
constexpr double kNanosPerMilli = 1e6;
constexpr double kDefaultLengths[] = {2.0, 17.7, 21.3, 35.5};
constexpr double kPairLength = 21.3;
constexpr int64_t kPairOffset = 300 * 1000;  // ns
constexpr int64_t kStartAfter = 50 * 1000 * 1000;

double thread_cpu_us() {
  rusage r{};
  getrusage(RUSAGE_THREAD, &r);
  return static_cast<double>(r.ru_utime.tv_sec + r.ru_stime.tv_sec) * 1e6 +
         static_cast<double>(r.ru_utime.tv_usec + r.ru_stime.tv_usec);
}

timespec after(timespec t, int64_t ns) {
  const int64_t total = t.tv_nsec + ns;
  t.tv_sec += static_cast<time_t>(total / kNanosPerSecond);
  t.tv_nsec = static_cast<long>(total % kNanosPerSecond);
  return t;
}

// Sleeps `wakes` times to deadlines `period` apart from `start`; the
// thread's processor time a wake, in µs.
double sleep_wakes(timespec start, int64_t period, int wakes) {
  const double before = thread_cpu_us();
  timespec deadline = start;
  for (int i = 0; i < wakes; ++i) {
    deadline = after(deadline, period);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) != 0) {
    }
  }
  return (thread_cpu_us() - before) / wakes;
}

void on_first_processor() {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (!CPU_ISSET(cpu, &allowed)) continue;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    sched_setaffinity(0, sizeof one, &one);
    return;
  }
}

timespec soon() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return after(now, kStartAfter);
}

int64_t nanos(double ms) { return static_cast<int64_t>(ms * kNanosPerMilli); }

}  // namespace

int main(int argc, char** argv) {
  int wakes = 300;
  std::vector<double> lengths;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--wakes") == 0 && i + 1 < argc) {
      wakes = std::atoi(argv[++i]);
    } else if (argv[i][0] != '-' && std::atof(argv[i]) > 0) {
      lengths.push_back(std::atof(argv[i]));
    } else {
      std::fprintf(stderr, "usage: porutanga_wake_cost [--wakes N] [MS ...]\n");
      return 2;
    }
  }
  if (wakes <= 0) {
    std::fprintf(stderr, "porutanga_wake_cost: --wakes must be positive\n");
    return 2;
  }
  if (lengths.empty()) lengths.assign(std::begin(kDefaultLengths), std::end(kDefaultLengths));

  for (double ms : lengths) {
    std::printf("sleeps of %.1f ms: %.1f us of processor a wake (%d wakes)\n", ms,
                sleep_wakes(soon(), nanos(ms), wakes), wakes);
  }

  const timespec start = soon();
  double first = 0, second = 0;
  auto pair = [&](double& cost, int64_t offset) {
    on_first_processor();
    cost = sleep_wakes(after(start, offset), nanos(kPairLength), wakes);
  };
  std::thread a(pair, std::ref(first), int64_t{0});
  std::thread b(pair, std::ref(second), kPairOffset);
  a.join();
  b.join();
  std::printf(
      "two threads on one processor, sleeps of %.1f ms, the second %.1f ms after the first: "
      "%.1f and %.1f us a wake\n",
      kPairLength, static_cast<double>(kPairOffset) / kNanosPerMilli, first, second);
  return 0;
}
