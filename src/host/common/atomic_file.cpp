#include "host/common/atomic_file.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace host {

namespace {

std::string reason(int error) { return std::strerror(error); }

// Beside the target, so that the rename stays on one file system.
std::string temp_name(const std::string& path) {
  return path + ".tmp" + std::to_string(static_cast<long>(::getpid()));
}

}  // namespace

std::string write_file_atomic(const std::string& path, std::string_view content) {
  AtomicFile file;
  std::string error = file.open(path);
  if (!error.empty()) return error;
  file.write(content);
  return file.commit();
}

AtomicFile::~AtomicFile() { abandon(); }

std::string AtomicFile::open(const std::string& path) {
  abandon();
  path_ = path;
  temp_path_ = temp_name(path);
  failed_ = false;
  error_ = 0;
  file_ = std::fopen(temp_path_.c_str(), "wb");
  if (file_ == nullptr) return "cannot write " + path + ": " + reason(errno);
  return {};
}

void AtomicFile::write(std::string_view bytes) {
  if (file_ == nullptr || failed_ || bytes.empty()) return;
  if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) {
    failed_ = true;
    error_ = errno;
  }
}

std::string AtomicFile::commit() {
  if (file_ == nullptr) return "cannot write " + path_ + ": not open";
  if (std::fflush(file_) != 0 && !failed_) {
    failed_ = true;
    error_ = errno;
  }
  if (std::fclose(file_) != 0 && !failed_) {
    failed_ = true;
    error_ = errno;
  }
  file_ = nullptr;
  if (failed_) {
    std::remove(temp_path_.c_str());
    return "cannot write " + path_ + ": " + reason(error_);
  }
  if (std::rename(temp_path_.c_str(), path_.c_str()) != 0) {
    int error = errno;
    std::remove(temp_path_.c_str());
    return "cannot write " + path_ + ": " + reason(error);
  }
  return {};
}

void AtomicFile::abandon() {
  if (file_ == nullptr) return;
  std::fclose(file_);
  file_ = nullptr;
  std::remove(temp_path_.c_str());
}

}  // namespace host
