// The terminal while the game has it: raw mode, the alternate screen, focus
// reports and the kitty keyboard flags, and putting every one of them back
// on every way out: the normal end, the host's power-off key, SIGINT,
// SIGTERM, SIGHUP, SIGQUIT, a crash (SIGSEGV and friends, std::terminate),
// and every other signal whose default action ends the process (SIGPIPE,
// SIGUSR1, SIGALRM, the real-time signals, ...) unless the process ignores
// it.
// SIGTSTP (a job-control stop) puts the terminal back before the process
// stops; SIGCONT takes it again and the picture is redrawn. The restoring
// in a signal handler uses only write() and tcsetattr(), with the bytes
// prepared beforehand.
#pragma once

#include <string>
#include <string_view>

#include "host/common/result.hpp"

namespace host::term {

// What we send the terminal besides the picture.
namespace seq {
constexpr char kEnterAlternateScreen[] = "\x1B[?1049h";
constexpr char kLeaveAlternateScreen[] = "\x1B[?1049l";
constexpr char kFocusReportsOn[] = "\x1B[?1004h";
constexpr char kFocusReportsOff[] = "\x1B[?1004l";
// A character in the last column must not scroll the screen.
constexpr char kAutowrapOff[] = "\x1B[?7l";
constexpr char kAutowrapOn[] = "\x1B[?7h";
constexpr char kHideCursor[] = "\x1B[?25l";
constexpr char kShowCursor[] = "\x1B[?25h";
constexpr char kResetAttributes[] = "\x1B[0m";
constexpr char kClearScreen[] = "\x1B[0m\x1B[2J";
// Kitty keyboard protocol: push 1 (disambiguate) | 2 (report press, repeat
// and release) | 8 (every key as an escape code, Enter and Space too).
constexpr char kPushKittyFlags[] = "\x1B[>11u";
constexpr char kPopKittyFlags[] = "\x1B[<u";
constexpr char kQueryKittyFlags[] = "\x1B[?u";
constexpr char kQueryCursorPosition[] = "\x1B[6n";
// Every terminal answers this one, and answers in order: what came before
// its answer is all there will be.
constexpr char kQueryDeviceAttributes[] = "\x1B[c";
constexpr char kHome[] = "\x1B[H";
// CAN ends an escape sequence that a signal cut in half, so that our
// restoring sequences are read as such.
constexpr char kCancel[] = "\x18";
}  // namespace seq

// One per process: the signal handlers are the process's.
class Tty {
 public:
  Tty(int in_fd, int out_fd);
  ~Tty();  // leaves, and puts the previous signal handlers back
  Tty(const Tty&) = delete;
  Tty& operator=(const Tty&) = delete;

  // Raw mode, the alternate screen, focus reports, the cursor hidden, or
  // what went wrong.
  Result<> enter();
  // Pushes the kitty flags (after enter) and pops them on every way out.
  void push_kitty_flags();
  // Everything back as it was; safe to call more than once.
  void leave();
  bool entered() const;

  // Readable when a signal wants the main loop's attention.
  int wake_fd() const;
  struct Signals {
    bool resized = false;    // SIGWINCH
    bool continued = false;  // SIGCONT: stopped and continued
  };
  Signals take_signals();

  // Rows and columns; false when the terminal does not say.
  bool size(int& rows, int& columns) const;
  // Writes everything unless the terminal was given back meanwhile (a
  // stop); false when it was, or on an error.
  bool write_all(std::string_view bytes);

  int in() const { return in_; }
  int out() const { return out_; }

 private:
  int in_;
  int out_;
};

}  // namespace host::term
