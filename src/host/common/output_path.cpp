#include "host/common/output_path.hpp"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "host/common/quote.hpp"
#include "host/common/say.hpp"

namespace host {

namespace {

// The longest chain of symlinks the kernel itself would follow.
constexpr int kMaxLinks = 40;
// How long a FIFO's reader may take to come before the run says it waits
// for one: half a second.
constexpr int kReaderGraceSteps = 50;
constexpr useconds_t kReaderGraceStepUs = 10000;

std::string leaf_of(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The folder in canonical form, empty when it cannot be resolved.
std::string canonical_folder(const std::string& path) {
  char* real = ::realpath(folder_of(path).c_str(), nullptr);
  if (real == nullptr) return {};
  std::string folder = real;
  std::free(real);
  return folder;
}

std::string join(const std::string& folder, const std::string& leaf) {
  return folder == "/" ? "/" + leaf : folder + "/" + leaf;
}

bool under_proc(std::string_view folder) {
  return folder == "/proc" || folder.substr(0, 6) == "/proc/";
}

// The descriptor N when `folder` is this process's /proc/PID/fd and `leaf`
// is N; -1 otherwise.
int own_descriptor(const std::string& folder, const std::string& leaf) {
  if (folder != "/proc/" + std::to_string(static_cast<long>(::getpid())) + "/fd") return -1;
  if (leaf.empty() || leaf.size() > 9 ||
      leaf.find_first_not_of("0123456789") != std::string::npos) {
    return -1;
  }
  return std::stoi(leaf);
}

// Whether a symlink in `folder` may be followed: not one that a stranger
// planted in a folder where anyone may create files but only remove their
// own (the sticky bit), where it could point this user's write at any file
// of theirs.
bool may_follow(const std::string& folder, const struct stat& link) {
  struct stat dir;
  if (::stat(folder.c_str(), &dir) != 0) return true;
  const bool shared = (dir.st_mode & S_ISVTX) != 0 && (dir.st_mode & S_IWOTH) != 0;
  return !shared || link.st_uid == ::geteuid() || link.st_uid == dir.st_uid;
}

// Whether a folder on the way to `folder` is reached through a symlink that
// may_follow() would not follow.
bool planted_on_the_way(const std::string& folder) {
  std::string prefix = folder.starts_with('/') ? "" : ".";
  size_t at = 0;
  while (at <= folder.size()) {
    size_t next = folder.find('/', at);
    if (next == std::string::npos) next = folder.size();
    const std::string part = folder.substr(at, next - at);
    at = next + 1;
    if (part.empty() || part == ".") continue;
    const std::string parent = prefix.empty() ? "/" : prefix;
    const std::string here = prefix + "/" + part;
    struct stat step;
    if (::lstat(here.c_str(), &step) != 0) return false;
    if (S_ISLNK(step.st_mode) && !may_follow(parent, step)) return true;
    prefix = here;
  }
  return false;
}

constexpr char kPlanted[] =
    "a symlink of another user in a sticky folder that anyone may write to: not followed";

std::string read_link(const std::string& path) {
  std::string target(PATH_MAX, '\0');
  ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
  if (n < 0) return {};
  target.resize(static_cast<size_t>(n));
  return target;
}

}  // namespace

std::string folder_of(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

OutputPath resolve_output(const std::string& name) {
  OutputPath out;
  out.path = name;
  std::string at = name;
  for (int links = 0; links <= kMaxLinks; ++links) {
    if (planted_on_the_way(folder_of(at))) {
      out.path = at;
      out.refusal = kPlanted;
      return out;
    }
    std::string folder = canonical_folder(at);
    // With its folder known, a name is given relative to nothing: the same
    // file reached by two spellings gets one name.
    if (!folder.empty() && !leaf_of(at).empty()) at = join(folder, leaf_of(at));
    struct stat link;
    if (::lstat(at.c_str(), &link) != 0) {
      out.path = at;  // not there yet (or unreachable: opening says why)
      return out;
    }
    if (S_ISLNK(link.st_mode) && !under_proc(folder)) {
      if (!may_follow(folder_of(at), link)) {
        out.path = at;
        out.refusal = kPlanted;
        return out;
      }
      std::string target = read_link(at);
      if (target.empty()) break;
      at = target[0] == '/' ? target : join(folder_of(at), target);
      continue;
    }
    struct stat file;
    if (::stat(at.c_str(), &file) != 0) {
      out.path = at;
      return out;
    }
    out.path = at;
    out.exists = true;
    out.in_place = !S_ISREG(file.st_mode) || S_ISLNK(link.st_mode);
    if (S_ISLNK(link.st_mode)) out.own_fd = own_descriptor(folder, leaf_of(at));
    out.device = file.st_dev;
    out.inode = file.st_ino;
    return out;
  }
  // A loop of links: writing beside the name and renaming would replace the
  // link itself, so it is not written at all.
  out.path = name;
  out.refusal = std::strerror(ELOOP);
  return out;
}

int open_in_place(const OutputPath& out, const std::string& name) {
  if (out.own_fd >= 0) {
    int mode = ::fcntl(out.own_fd, F_GETFL);
    if (mode < 0) return -1;
    if ((mode & O_ACCMODE) == O_RDONLY) {
      errno = EBADF;
      return -1;
    }
    return ::fcntl(out.own_fd, F_DUPFD_CLOEXEC, 0);
  }
  constexpr int kFlags = O_WRONLY | O_NOCTTY | O_CLOEXEC;
  // Without blocking first: a FIFO with no reader says so (ENXIO). A
  // reader started with the run gets a moment to open its end.
  int fd = ::open(out.path.c_str(), kFlags | O_NONBLOCK);
  for (int wait = 0; fd < 0 && errno == ENXIO && wait < kReaderGraceSteps; ++wait) {
    ::usleep(kReaderGraceStepUs);
    fd = ::open(out.path.c_str(), kFlags | O_NONBLOCK);
  }
  if (fd < 0 && errno == ENXIO) {
    say(quote_name(name) + ": waiting for a reader of the FIFO " + quote_name(out.path));
    do {
      fd = ::open(out.path.c_str(), kFlags);
    } while (fd < 0 && errno == EINTR);
    return fd;
  }
  if (fd < 0) return -1;
  int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    int error = errno;
    ::close(fd);
    errno = error;
    return -1;
  }
  return fd;
}

}  // namespace host
