// How the window takes the signals that ask it to end (SIGINT, SIGTERM,
// SIGHUP), in place of SDL's own handlers (SDL_HINT_NO_SIGNAL_HANDLERS),
// which turn SIGINT and SIGTERM into a quit event that only the run's loop
// reads:
//   - while the window is being set up, and once it has closed, they end
//     the process at once, by the signal, the temporary files cleaned
//     (temp_files.hpp): SDL may wait for ever meanwhile (a display that
//     does not answer, a window manager that never maps the window);
//   - in play, SIGINT and SIGTERM ask the window to close, as its close
//     button does; when the process has not ended kCloseGraceSeconds after
//     the first (an X server that stopped answering in the middle of play),
//     it ends then, by that signal, as above. SIGHUP ends it at once.
// A signal the process was started ignoring stays ignored. SIGALRM, which
// keeps that time, ends the process like any ending signal when it comes
// from elsewhere.
#pragma once

namespace host {

constexpr unsigned kCloseGraceSeconds = 5;

enum class SignalStage { kSettingUp, kPlaying, kClosed };

// Takes the signals over, once, at kSettingUp; before SDL starts.
void take_window_signals();
void set_signal_stage(SignalStage stage);
// A SIGINT or SIGTERM came in play: the window is to close.
bool close_asked();

}  // namespace host
