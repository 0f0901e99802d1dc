#include "host/common/temp_files.hpp"

#include <limits.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>

namespace host {

namespace {

// A dump and the long-lived outputs at once, with room to spare.
constexpr int kSlots = 8;

struct Slot {
  std::atomic<bool> used{false};   // claimed by a TempFileSlot
  std::atomic<bool> named{false};  // its name is complete and on disk
  std::atomic<bool> keep{false};   // renamed to keep_as rather than removed
  char path[PATH_MAX] = {};
  char keep_as[PATH_MAX] = {};
};

// Zeros from the start, built by nobody: a run that writes no file never
// touches the slots' pages.
constinit Slot g_slots[kSlots];

constexpr int kEndingSignals[] = {SIGINT,  SIGTERM, SIGHUP,  SIGQUIT,
                                  SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2};

void on_ending_signal(int sig) {
  remove_temp_files();
  ::signal(sig, SIG_DFL);
  // Blocked while this handler runs: it strikes, with its default action,
  // as soon as the handler returns.
  ::raise(sig);
}

}  // namespace

void remove_temp_files() {
  const int saved_errno = errno;
  for (Slot& slot : g_slots) {
    if (!slot.named.exchange(false)) continue;
    if (slot.keep.load()) {
      ::rename(slot.path, slot.keep_as);
    } else {
      ::unlink(slot.path);
    }
  }
  errno = saved_errno;
}

void remove_temp_files_on_ending_signals() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  for (int sig : kEndingSignals) {
    struct sigaction previous;
    if (::sigaction(sig, nullptr, &previous) != 0) continue;
    // A signal ignored, or handled by someone else (SDL turns SIGINT into
    // a quit event, which ends the run properly), is left as it is.
    if ((previous.sa_flags & SA_SIGINFO) != 0 || previous.sa_handler != SIG_DFL) continue;
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = on_ending_signal;
    sigemptyset(&action.sa_mask);
    // Every ending signal waits while one of them is cleaning up.
    for (int other : kEndingSignals) sigaddset(&action.sa_mask, other);
    action.sa_flags = SA_RESTART;
    ::sigaction(sig, &action, nullptr);
  }
  // Beyond the file size limit a write fails (EFBIG) and is reported like
  // any other failed write, instead of the process dying mid-file.
  struct sigaction limit;
  if (::sigaction(SIGXFSZ, nullptr, &limit) == 0 && (limit.sa_flags & SA_SIGINFO) == 0 &&
      limit.sa_handler == SIG_DFL) {
    ::signal(SIGXFSZ, SIG_IGN);
  }
}

void TempFileSlot::hold(const std::string& path, const std::string& keep_as) {
  release();
  if (path.size() >= PATH_MAX || keep_as.size() >= PATH_MAX) return;
  for (int i = 0; i < kSlots; ++i) {
    bool expected = false;
    if (!g_slots[i].used.compare_exchange_strong(expected, true)) continue;
    std::memcpy(g_slots[i].path, path.c_str(), path.size() + 1);
    std::memcpy(g_slots[i].keep_as, keep_as.c_str(), keep_as.size() + 1);
    g_slots[i].keep.store(!keep_as.empty());
    g_slots[i].named.store(true);
    slot_ = i;
    return;
  }
}

void TempFileSlot::keep_as(const std::string& path) {
  if (slot_ < 0 || path.size() >= PATH_MAX) return;
  std::memcpy(g_slots[slot_].keep_as, path.c_str(), path.size() + 1);
  g_slots[slot_].keep.store(true);
}

std::string temp_name_beside(const std::string& path) {
  static unsigned serial = 0;
  size_t slash = path.rfind('/');
  std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
  return folder + "/.porutanga-" + std::to_string(static_cast<long>(::getpid())) + "-" +
         std::to_string(++serial);
}

void TempFileSlot::release() {
  if (slot_ < 0) return;
  g_slots[slot_].named.store(false);
  g_slots[slot_].used.store(false);
  slot_ = -1;
}

}  // namespace host
