#include "host/common/atomic_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/common/output_path.hpp"
#include "host/common/output_write.hpp"
#include "host/common/quote.hpp"

namespace host {

namespace {

std::string reason(int error) { return std::strerror(error); }

// A file in `folder` with no name at all until it is complete: nothing is
// left behind whatever ends the process, even SIGKILL. -1 where the file
// system cannot do it.
int open_nameless(const std::string& folder) {
#ifdef O_TMPFILE
  // Naming it at the end goes through /proc (or needs root).
  static const bool can_name = ::access("/proc/self/fd", X_OK) == 0 || ::geteuid() == 0;
  if (!can_name) return -1;
  return ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
#else
  (void)folder;
  return -1;
#endif
}

// Gives the nameless file `fd` the name `path`.
bool link_nameless(int fd, const std::string& path) {
  std::string self = "/proc/self/fd/" + std::to_string(fd);
  for (int attempt = 0; attempt < 2; ++attempt) {
#ifdef AT_EMPTY_PATH
    if (::linkat(fd, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0) return true;
#endif
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      return true;
    }
    // A temporary name left by an earlier process with our pid.
    if (errno != EEXIST || ::unlink(path.c_str()) != 0) return false;
  }
  return false;
}

// Puts all of `bytes` through `put(data, size, done)` (`done`: the bytes
// put so far), going on after a short write and trying an interrupted one
// again; 0, or the errno of the failure (EIO for a write of nothing).
template <typename Put>
int put_all(std::string_view bytes, Put put) {
  uint64_t done = 0;
  while (!bytes.empty()) {
    ssize_t n = put(bytes.data(), bytes.size(), done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n < 0 ? errno : EIO;
    bytes.remove_prefix(static_cast<size_t>(n));
    done += static_cast<uint64_t>(n);
  }
  return 0;
}

}  // namespace

Result<> write_file_atomic(const std::string& path, std::string_view content) {
  AtomicFile file;
  if (auto opened = file.open(path); !opened) return opened;
  file.write(content);
  return file.commit();
}

Result<> check_writable(const std::string& path) {
  OutputPath out = resolve_output(path);
  if (!out.refusal.empty()) return Error{"cannot write " + quote_name(path) + ": " + out.refusal};
  if (out.own_fd >= 0) {
    int fd = open_in_place(out, path);
    if (fd < 0) return Error{"cannot write " + quote_name(path) + ": " + reason(errno)};
    ::close(fd);
    return {};
  }
  // A replaced file needs its folder; a file written in place, itself.
  const std::string& needed = out.in_place ? out.path : folder_of(out.path);
  int mode = out.in_place ? W_OK : W_OK | X_OK;
  if (::access(needed.c_str(), mode) != 0)
    return Error{"cannot write " + quote_name(path) + ": " + reason(errno)};
  if (!out.in_place && out.exists) {
    struct stat file;
    if (::stat(out.path.c_str(), &file) == 0 && S_ISDIR(file.st_mode)) {
      return Error{"cannot write " + quote_name(path) + ": " + reason(EISDIR)};
    }
  }
  return {};
}

AtomicFile::~AtomicFile() { abandon(); }

Result<> AtomicFile::open(const std::string& path) {
  abandon();
  path_ = path;
  failed_ = false;
  error_ = 0;
  OutputPath out = resolve_output(path);
  if (!out.refusal.empty()) return Error{"cannot write " + quote_name(path) + ": " + out.refusal};
  target_ = out.path;
  temp_path_.clear();
  in_place_ = out.in_place;
  anonymous_ = false;
  if (in_place_) {
    fd_ = open_in_place(out, path);
    if (fd_ < 0) return Error{"cannot write " + quote_name(path) + ": " + reason(errno)};
    return {};
  }
  fd_ = open_nameless(folder_of(target_));
  if (fd_ >= 0) {
    anonymous_ = true;
  } else {
    temp_path_ = temp_name_beside(target_);
    slot_.hold(temp_path_);  // before it exists: a signal may come at any time
    fd_ = ::open(temp_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd_ < 0) {
      int error = errno;
      slot_.release();
      temp_path_.clear();
      return Error{"cannot write " + quote_name(path) + ": " + reason(error)};
    }
  }
  // A file replaced keeps who may read it.
  struct stat old;
  if (out.exists && ::stat(target_.c_str(), &old) == 0) ::fchmod(fd_, old.st_mode & 07777);
  return {};
}

bool AtomicFile::write(std::string_view bytes) {
  if (fd_ < 0 || failed_) return false;
  const int error = put_all(bytes, [this](const char* data, size_t size, uint64_t) {
    return write_output(fd_, data, size);
  });
  if (error == 0) return true;
  failed_ = true;
  error_ = error;
  return false;
}

bool AtomicFile::write_at(uint64_t offset, std::string_view bytes) {
  if (fd_ < 0 || failed_) return false;
  if (in_place_) {
    failed_ = true;
    error_ = ESPIPE;
    return false;
  }
  const int error = put_all(bytes, [this, offset](const char* data, size_t size, uint64_t done) {
    return ::pwrite(fd_, data, size, static_cast<off_t>(offset + done));
  });
  if (error == 0) return true;
  failed_ = true;
  error_ = error;
  return false;
}

std::string AtomicFile::error() const {
  return "cannot write " + quote_name(path_) + ": " + reason(error_);
}

Result<> AtomicFile::close_fd() {
  int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0 && !failed_ && errno != EINTR) {
    failed_ = true;
    error_ = errno;
  }
  if (failed_) return Error{error()};
  return {};
}

Result<> AtomicFile::commit() {
  if (fd_ < 0) return Error{"cannot write " + quote_name(path_) + ": not open"};
  if (in_place_) return close_fd();
  if (anonymous_ && !failed_) {
    temp_path_ = temp_name_beside(target_);
    slot_.hold(temp_path_);
    if (!link_nameless(fd_, temp_path_)) {
      failed_ = true;
      error_ = errno;
      temp_path_.clear();
    }
  }
  Result<> closed = close_fd();
  if (closed && std::rename(temp_path_.c_str(), target_.c_str()) != 0) {
    closed = Error{"cannot write " + quote_name(path_) + ": " + reason(errno)};
  }
  if (closed) {
    slot_.release();
    temp_path_.clear();
    return {};
  }
  if (!temp_path_.empty()) ::unlink(temp_path_.c_str());
  slot_.release();
  temp_path_.clear();
  return closed;
}

void AtomicFile::abandon() {
  if (fd_ < 0) return;
  ::close(fd_);
  fd_ = -1;
  if (!temp_path_.empty()) ::unlink(temp_path_.c_str());
  slot_.release();
  temp_path_.clear();
}

}  // namespace host
