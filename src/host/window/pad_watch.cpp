#include "host/window/pad_watch.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

namespace host {

namespace {

// hidraw keeps 64 reports for each reader and hands one over a read; an
// evdev read takes as many events as fit. More than that many reads means
// a node that fills as fast as it is read: the rest is left for the next
// poll, which returns at once, rather than this one never ending.
constexpr int kDrainReads = 128;

void close_fd(int fd) {
  if (fd >= 0) ::close(fd);
}

// The nodes known to give every reader its own copy of a pad's input and
// to be ready to read when there is some: evdev and hidraw devices, and a
// pipe (what stands in for a pad without one). Another device (a USB
// device's own node, through libusb) may never be ready, or always.
bool watchable(const std::string& path, const struct stat& about) {
  if (S_ISFIFO(about.st_mode)) return true;
  if (!S_ISCHR(about.st_mode)) return false;
  return path.rfind("/dev/input/", 0) == 0 || path.rfind("/dev/hidraw", 0) == 0;
}

}  // namespace

PadWatch::~PadWatch() { clear(); }

bool PadWatch::add(int32_t id, const char* path) {
  remove(id);
  int fd = -1;
  if (path != nullptr && *path == '/') {
    fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    struct stat about {};
    if (fd >= 0 && (::fstat(fd, &about) != 0 || !watchable(path, about))) {
      close_fd(fd);
      fd = -1;
    }
  }
  nodes_.push_back(Node{id, fd});
  return fd >= 0;
}

void PadWatch::remove(int32_t id) {
  const auto gone = std::remove_if(nodes_.begin(), nodes_.end(), [id](const Node& node) {
    if (node.id != id) return false;
    close_fd(node.fd);
    return true;
  });
  nodes_.erase(gone, nodes_.end());
}

void PadWatch::clear() {
  for (const Node& node : nodes_) close_fd(node.fd);
  nodes_.clear();
}

bool PadWatch::all_watched() const {
  return std::all_of(nodes_.begin(), nodes_.end(), [](const Node& node) { return node.fd >= 0; });
}

void PadWatch::descriptors(std::vector<pollfd>& fds) const {
  for (const Node& node : nodes_) {
    if (node.fd >= 0) fds.push_back(pollfd{node.fd, POLLIN, 0});
  }
}

PadWatch::Node* PadWatch::find_fd(int fd) {
  for (Node& node : nodes_) {
    if (node.fd == fd) return &node;
  }
  return nullptr;
}

bool PadWatch::drain(int fd) {
  char buffer[4096];
  for (int i = 0; i < kDrainReads; ++i) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got > 0) continue;
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
    // End of file (a pipe's writer gone) or an error (ENODEV: unplugged).
    return false;
  }
  return true;
}

bool PadWatch::settle(const pollfd* fds, size_t count) {
  bool woken = false;
  for (size_t i = 0; i < count; ++i) {
    const pollfd& fd = fds[i];
    if (fd.revents == 0) continue;
    Node* node = find_fd(fd.fd);
    if (node == nullptr) continue;
    woken = true;
    const bool failed = (fd.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0;
    if (failed || !drain(node->fd)) {
      // Left in the set unwatched: the host polls for the pad again until
      // SDL lets it go.
      close_fd(node->fd);
      node->fd = -1;
    }
  }
  return woken;
}

}  // namespace host
