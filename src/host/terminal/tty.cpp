#include "host/terminal/tty.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <exception>
#include <iterator>

#include "host/common/temp_files.hpp"

namespace host::term {

namespace {

// Everything a signal handler touches is here, prepared before the
// handlers are installed.
std::atomic<bool> g_entered{false};
std::atomic<bool> g_kitty{false};
int g_in = -1;
int g_out = -1;
struct termios g_saved;
struct termios g_raw;
char g_leave[128];
size_t g_leave_size = 0;
char g_leave_kitty[160];
size_t g_leave_kitty_size = 0;
int g_wake[2] = {-1, -1};
volatile sig_atomic_t g_resized = 0;
volatile sig_atomic_t g_continued = 0;
std::terminate_handler g_previous_terminate = nullptr;

// The signals that end the process: the terminal is put back, then the
// signal does what it would have done. These are always taken over.
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGSEGV,
                                  SIGBUS, SIGFPE,  SIGILL, SIGABRT};
// The other signals whose default action ends the process (and, at run
// time, the real-time ones): taken over unless the process ignores them (a
// signal ignored ends nothing: SIGXFSZ, so that a write past the file size
// limit fails and is said). A handler already there for one (the temporary
// files' clean-up) gives way: this one cleans up the same, and puts the
// terminal back first.
constexpr int kOtherEndingSignals[] = {
    SIGPIPE,   SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF,
    SIGXCPU,   SIGXFSZ, SIGSYS,  SIGTRAP, SIGIO,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
};
// Indexed by signal number.
constexpr int kSignalLimit = 65;
static_assert(NSIG <= kSignalLimit);
struct sigaction g_previous[kSignalLimit];
bool g_taken[kSignalLimit] = {};

void raw_write(int fd, const char* bytes, size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, bytes, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {
        struct pollfd p = {fd, POLLOUT, 0};
        ::poll(&p, 1, 100);
        continue;
      }
      return;
    }
    bytes += n;
    size -= static_cast<size_t>(n);
  }
}

void append(char* buffer, size_t& size, size_t capacity, const char* text) {
  size_t n = std::strlen(text);
  if (size + n > capacity) return;
  std::memcpy(buffer + size, text, n);
  size += n;
}

// Async-signal-safe: write() and tcsetattr() only.
void restore() {
  if (!g_entered.exchange(false)) return;
  if (g_kitty.load()) {
    raw_write(g_out, g_leave_kitty, g_leave_kitty_size);
  } else {
    raw_write(g_out, g_leave, g_leave_size);
  }
  // Input the game did not read (key releases, answers) stays ours.
  ::tcsetattr(g_in, TCSAFLUSH, &g_saved);
}

void wake() {
  if (g_wake[1] < 0) return;
  const char byte = 1;
  ssize_t ignored = ::write(g_wake[1], &byte, 1);
  (void)ignored;
}

void on_ending_signal(int sig) {
  restore();
  remove_temp_files();
  ::signal(sig, SIG_DFL);
  // Blocked while this handler runs: it strikes, with its default action,
  // as soon as the handler returns.
  ::raise(sig);
}

// Every ending signal is held off while one is handled: a second one
// must not cut the restoring short.
sigset_t ending_mask() {
  sigset_t mask;
  sigemptyset(&mask);
  for (int sig : kEndingSignals) sigaddset(&mask, sig);
  for (int sig : kOtherEndingSignals) sigaddset(&mask, sig);
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) sigaddset(&mask, sig);
  return mask;
}

void install(int sig, void (*handler)(int), struct sigaction* previous) {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = handler;
  action.sa_mask = ending_mask();
  action.sa_flags = SA_RESTART;
  ::sigaction(sig, &action, previous);
}

// Takes `sig` over, or only when the process does not ignore it
// (`unless_ignored`).
void take(int sig, void (*handler)(int), bool unless_ignored) {
  if (sig <= 0 || sig >= kSignalLimit) return;
  if (unless_ignored) {
    struct sigaction now;
    if (::sigaction(sig, nullptr, &now) != 0 ||
        ((now.sa_flags & SA_SIGINFO) == 0 && now.sa_handler == SIG_IGN)) {
      return;
    }
  }
  install(sig, handler, &g_previous[sig]);
  g_taken[sig] = true;
}

void on_stop(int) {
  const int saved_errno = errno;
  restore();
  ::signal(SIGTSTP, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTSTP);
  ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
  ::raise(SIGTSTP);  // stops here until SIGCONT
  install(SIGTSTP, on_stop, nullptr);
  wake();
  g_continued = 1;
  errno = saved_errno;
}

// Each handler wakes the loop before it sets its flag: a flag seen set
// means its byte is in the pipe (Tty::take_signals).
void on_continue(int) {
  const int saved_errno = errno;
  wake();
  g_continued = 1;
  errno = saved_errno;
}

void on_resize(int) {
  const int saved_errno = errno;
  wake();
  g_resized = 1;
  errno = saved_errno;
}

[[noreturn]] void on_terminate() {
  restore();
  remove_temp_files();
  if (g_previous_terminate != nullptr) g_previous_terminate();
  std::abort();
}

void build_leave_sequences() {
  // Kitty flags popped, focus reports off, attributes reset, the
  // alternate screen left, the cursor shown.
  const char* common[] = {seq::kFocusReportsOff, seq::kResetAttributes, seq::kAutowrapOn,
                          seq::kLeaveAlternateScreen, seq::kShowCursor};
  g_leave_size = 0;
  append(g_leave, g_leave_size, sizeof g_leave, seq::kCancel);
  for (const char* s : common) append(g_leave, g_leave_size, sizeof g_leave, s);
  g_leave_kitty_size = 0;
  append(g_leave_kitty, g_leave_kitty_size, sizeof g_leave_kitty, seq::kCancel);
  append(g_leave_kitty, g_leave_kitty_size, sizeof g_leave_kitty, seq::kPopKittyFlags);
  for (const char* s : common) append(g_leave_kitty, g_leave_kitty_size, sizeof g_leave_kitty, s);
}

struct termios raw_of(const struct termios& t) {
  struct termios raw = t;
  raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL |
                                        IXON | IXOFF);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  // No ISIG: Ctrl-C and Ctrl-\ are read as keys, the host's own (in the
  // kitty protocol they come as keys all the same), Ctrl-Z as the game's.
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  return raw;
}

}  // namespace

Tty::Tty(int in_fd, int out_fd) : in_(in_fd), out_(out_fd) {
  g_in = in_fd;
  g_out = out_fd;
  build_leave_sequences();
  if (::pipe2(g_wake, O_NONBLOCK | O_CLOEXEC) != 0) g_wake[0] = g_wake[1] = -1;
  for (int sig : kEndingSignals) take(sig, on_ending_signal, false);
  for (int sig : kOtherEndingSignals) take(sig, on_ending_signal, true);
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) take(sig, on_ending_signal, true);
  take(SIGTSTP, on_stop, false);
  take(SIGCONT, on_continue, false);
  take(SIGWINCH, on_resize, false);
  g_previous_terminate = std::set_terminate(on_terminate);
}

Tty::~Tty() {
  leave();
  g_kitty.store(false);
  std::set_terminate(g_previous_terminate);
  for (int sig = 1; sig < kSignalLimit; ++sig) {
    if (g_taken[sig]) ::sigaction(sig, &g_previous[sig], nullptr);
    g_taken[sig] = false;
  }
  for (int& fd : g_wake) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
}

Result<> Tty::enter() {
  if (g_entered.load()) return {};
  if (!::isatty(in_) || !::isatty(out_))
    return Error{"standard input and output must be a terminal"};
  // A second enter (after a stop) keeps the settings saved the first time
  // only if the shell has not changed them since: take them afresh.
  if (::tcgetattr(in_, &g_saved) != 0)
    return Error{std::string("cannot read the terminal's settings: ") + std::strerror(errno)};
  g_raw = raw_of(g_saved);
  if (::tcsetattr(in_, TCSAFLUSH, &g_raw) != 0) {
    return Error{std::string("cannot set the terminal to raw mode: ") + std::strerror(errno)};
  }
  g_entered.store(true);
  std::string bytes;
  bytes += seq::kEnterAlternateScreen;
  bytes += seq::kHideCursor;
  bytes += seq::kAutowrapOff;
  bytes += seq::kFocusReportsOn;
  if (g_kitty.load()) bytes += seq::kPushKittyFlags;
  raw_write(out_, bytes.data(), bytes.size());
  return {};
}

void Tty::push_kitty_flags() {
  if (!g_entered.load() || g_kitty.load()) return;
  raw_write(out_, seq::kPushKittyFlags, std::strlen(seq::kPushKittyFlags));
  g_kitty.store(true);
}

void Tty::leave() { restore(); }

bool Tty::entered() const { return g_entered.load(); }

int Tty::wake_fd() const { return g_wake[0]; }

Tty::Signals Tty::take_signals() {
  Signals s;
  // The loop comes here at every wake: without a flag there is nothing to
  // read. The flags are taken before the pipe is drained, so that a signal
  // meanwhile leaves its flag for the next call, never a byte without one.
  if (g_resized) {
    g_resized = 0;
    s.resized = true;
  }
  if (g_continued) {
    g_continued = 0;
    s.continued = true;
  }
  if (!s.resized && !s.continued) return s;
  char drain[64];
  while (g_wake[0] >= 0 && ::read(g_wake[0], drain, sizeof drain) > 0) {
  }
  // A stop without our handler (SIGSTOP) leaves us entered, but the shell
  // may have put its own settings back meanwhile.
  if (s.continued && g_entered.load()) ::tcsetattr(in_, TCSANOW, &g_raw);
  return s;
}

bool Tty::size(int& rows, int& columns) const {
  struct winsize ws;
  if (::ioctl(out_, TIOCGWINSZ, &ws) != 0 || ws.ws_row == 0 || ws.ws_col == 0) return false;
  rows = ws.ws_row;
  columns = ws.ws_col;
  return true;
}

bool Tty::write_all(std::string_view bytes) {
  const char* p = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    if (!g_entered.load()) return false;
    ssize_t n = ::write(out_, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {
        struct pollfd pfd = {out_, POLLOUT, 0};
        ::poll(&pfd, 1, 100);
        continue;
      }
      return false;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace host::term
