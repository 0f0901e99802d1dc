#include "host/window/close_signals.hpp"

#include <unistd.h>

#include <csignal>
#include <cstring>

#include "host/common/temp_files.hpp"

namespace host {

namespace {

volatile sig_atomic_t g_stage = static_cast<sig_atomic_t>(SignalStage::kSettingUp);
volatile sig_atomic_t g_asked = 0;  // the signal that asked the window to close

constexpr int kTaken[] = {SIGINT, SIGTERM, SIGHUP, SIGALRM};

void end_now(int sig) {
  remove_temp_files();
  ::signal(sig, SIG_DFL);
  sigset_t just;
  sigemptyset(&just);
  sigaddset(&just, sig);
  ::sigprocmask(SIG_UNBLOCK, &just, nullptr);
  ::raise(sig);
}

void on_signal(int sig) {
  if (sig == SIGALRM) {
    // The time given to close is up, or someone else's alarm.
    const bool overdue =
        g_asked != 0 && g_stage == static_cast<sig_atomic_t>(SignalStage::kPlaying);
    end_now(overdue ? static_cast<int>(g_asked) : sig);
    return;
  }
  if (sig != SIGHUP && g_stage == static_cast<sig_atomic_t>(SignalStage::kPlaying)) {
    if (g_asked == 0) {
      g_asked = sig;
      ::alarm(kCloseGraceSeconds);
    }
    return;
  }
  end_now(sig);
}

}  // namespace

void take_window_signals() {
  static bool taken = false;
  if (taken) return;
  taken = true;
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = on_signal;
  sigemptyset(&action.sa_mask);
  // One at a time: a second one waits while the first cleans up.
  for (int sig : kTaken) sigaddset(&action.sa_mask, sig);
  action.sa_flags = SA_RESTART;
  for (int sig : kTaken) {
    struct sigaction now;
    if (::sigaction(sig, nullptr, &now) != 0) continue;
    if ((now.sa_flags & SA_SIGINFO) == 0 && now.sa_handler == SIG_IGN) continue;
    ::sigaction(sig, &action, nullptr);
  }
  // The other ending signals clean up the temporary files too.
  remove_temp_files_on_ending_signals();
}

void set_signal_stage(SignalStage stage) {
  // The window has closed in time: nothing is overdue.
  if (stage == SignalStage::kClosed) ::alarm(0);
  g_stage = static_cast<sig_atomic_t>(stage);
}

bool close_asked() { return g_asked != 0; }

}  // namespace host
