// Runs a command and says what it cost: wall time, processor time and peak
// resident memory, from wait4()'s resource usage of the child, which covers
// all its threads.
//
//   porutanga_bench_run [--preload LIB] [--out FILE] -- COMMAND [ARGS...]
//
// Just before starting the child it puts CLOCK_MONOTONIC in nanoseconds
// into PORUTANGA_PROBE_T0, so that a preloaded probe (bench/sdl_probe.cpp)
// can time the child's start-up from the moment it was launched.
// --preload adds LIB to LD_PRELOAD. The figures go to standard output, or
// to FILE, as one line:
//   status S wall_ms W user_ms U sys_ms Y maxrss_kb M switches N written B
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

long long monotonic_ns() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

double ms(const timeval& tv) {
  return static_cast<double>(tv.tv_sec) * 1e3 + static_cast<double>(tv.tv_usec) / 1e3;
}

int usage() {
  std::fputs("usage: porutanga_bench_run [--preload LIB] [--out FILE] -- COMMAND [ARGS...]\n",
             stderr);
  return 2;
}

}  // namespace

int main(int argc, char* argv[]) {
  std::string preload;
  std::string out_path;
  int i = 1;
  for (; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--preload" && i + 1 < argc) {
      preload = argv[++i];
    } else if (arg == "--out" && i + 1 < argc) {
      out_path = argv[++i];
    } else if (arg == "--") {
      ++i;
      break;
    } else {
      return usage();
    }
  }
  if (i >= argc) return usage();

  if (!preload.empty()) {
    const char* before = std::getenv("LD_PRELOAD");
    std::string value = preload;
    if (before != nullptr && *before != '\0') value += std::string(":") + before;
    setenv("LD_PRELOAD", value.c_str(), 1);
  }
  const long long start = monotonic_ns();
  setenv("PORUTANGA_PROBE_T0", std::to_string(start).c_str(), 1);
  const pid_t child = fork();
  if (child < 0) {
    std::perror("porutanga_bench_run: fork");
    return 1;
  }
  if (child == 0) {
    execvp(argv[i], argv + i);
    std::perror("porutanga_bench_run: exec");
    _exit(127);
  }
  // Ended but not yet reaped, the child still shows what it wrote.
  siginfo_t ended{};
  waitid(P_PID, static_cast<id_t>(child), &ended, WEXITED | WNOWAIT);
  long long written = -1;
  {
    std::FILE* io = std::fopen(("/proc/" + std::to_string(child) + "/io").c_str(), "r");
    char key[32];
    long long value = 0;
    while (io != nullptr && std::fscanf(io, "%31s %lld", key, &value) == 2) {
      if (std::string(key) == "wchar:") written = value;
    }
    if (io != nullptr) std::fclose(io);
  }
  int status = 0;
  rusage usage{};
  if (wait4(child, &status, 0, &usage) < 0) {
    std::perror("porutanga_bench_run: wait4");
    return 1;
  }
  const long long end = monotonic_ns();
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);

  FILE* out = stdout;
  if (!out_path.empty()) out = std::fopen(out_path.c_str(), "w");
  if (out == nullptr) {
    std::perror("porutanga_bench_run: --out");
    return 1;
  }
  // ru_maxrss is in kilobytes on Linux.
  // Context switches, given up (waits) or taken (preempted), all threads.
  // Bytes written: the terminal host writes nothing but its picture.
  std::fprintf(out,
               "status %d wall_ms %.3f user_ms %.3f sys_ms %.3f maxrss_kb %ld switches %ld "
               "written %lld\n",
               code, static_cast<double>(end - start) / 1e6, ms(usage.ru_utime),
               ms(usage.ru_stime), usage.ru_maxrss, usage.ru_nvcsw + usage.ru_nivcsw, written);
  if (out != stdout) std::fclose(out);
  return code;
}
