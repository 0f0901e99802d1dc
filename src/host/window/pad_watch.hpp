// The device nodes SDL reads the open gamepads from, opened a second time
// by the host only to be woken when a pad has input.
//
// SDL reads a pad only when its events are pumped, and gives nothing to
// wait on. On Linux a pad is an evdev node (/dev/input/eventN) or, for the
// controllers SDL drives itself, a hidraw node (/dev/hidrawN); every open
// of either gets its own copy of the device's input. So the host opens the
// node too, read-only, sleeps on it with the display's connection, throws
// away what it reads, and SDL reads its own copy at the pump after the
// wake.
#pragma once

#include <poll.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace host {

class PadWatch {
 public:
  PadWatch() = default;
  ~PadWatch();
  PadWatch(const PadWatch&) = delete;
  PadWatch& operator=(const PadWatch&) = delete;

  // The pad `id` was opened, SDL reading it from `path` (nullptr: SDL
  // names none). False, the pad then unwatched, where the node cannot be
  // opened or is not an evdev or hidraw device or a pipe (a file would
  // always be ready, and the host would never sleep; another device may
  // never be).
  bool add(int32_t id, const char* path);
  void remove(int32_t id);
  void clear();

  // Every pad added is watched: none had a node that could not be opened
  // or has failed since.
  bool all_watched() const;
  // The nodes to poll, appended to `fds`, for input.
  void descriptors(std::vector<pollfd>& fds) const;
  // After a poll over descriptors(): empties the nodes that had input, so
  // that the next poll sleeps again, and stops watching those that failed
  // (a pad pulled out hangs up; polling it again would return at once,
  // for ever). True when one of them ended the poll.
  bool settle(const pollfd* fds, size_t count);

 private:
  struct Node {
    int32_t id;
    int fd;  // -1: the pad is not watched
  };

  Node* find_fd(int fd);
  // Reads what `fd` has; false when it failed or hung up.
  static bool drain(int fd);

  std::vector<Node> nodes_;
};

}  // namespace host
