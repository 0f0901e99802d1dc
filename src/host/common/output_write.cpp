#include "host/common/output_write.hpp"

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <ctime>

namespace host {

ssize_t write_output(int fd, const void* bytes, size_t size) {
#ifdef __EMSCRIPTEN__
  return ::write(fd, bytes, size);
#else
  // The signal a broken pipe raises goes to the thread that wrote; held
  // back here, it is taken off again unless one was waiting already.
  sigset_t pipe;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  sigset_t previous;
  if (::pthread_sigmask(SIG_BLOCK, &pipe, &previous) != 0) return ::write(fd, bytes, size);
  sigset_t pending;
  sigemptyset(&pending);
  ::sigpending(&pending);
  const bool waiting = sigismember(&pending, SIGPIPE) == 1;
  const ssize_t n = ::write(fd, bytes, size);
  const int error = errno;
  // (A reader that leaves in the middle of a write raises it too, with
  // part of the bytes written.)
  sigemptyset(&pending);
  ::sigpending(&pending);
  if (!waiting && sigismember(&pending, SIGPIPE) == 1) {
    const struct timespec now = {0, 0};
    while (::sigtimedwait(&pipe, nullptr, &now) < 0 && errno == EINTR) {
    }
  }
  ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  errno = error;
  return n;
#endif
}

}  // namespace host
