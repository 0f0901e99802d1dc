// Files that are either complete or absent: written under a temporary name
// beside the target and renamed over it once everything is on disk, so that
// a reader (a test diffing a dump, a player's tool) never sees half a file.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace host {

// Writes `content` to `path` atomically. Returns an empty string on success,
// otherwise what went wrong (with the system's reason).
std::string write_file_atomic(const std::string& path, std::string_view content);

// The same for a file written bit by bit over a long time (the trace).
class AtomicFile {
 public:
  AtomicFile() = default;
  ~AtomicFile();  // abandons the file unless commit() succeeded
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  // Creates the temporary file; an empty result means success.
  std::string open(const std::string& path);
  bool is_open() const { return file_ != nullptr; }
  void write(std::string_view bytes);
  // Flushes, closes and renames into place; an empty result means success.
  std::string commit();
  // Closes and removes the temporary file.
  void abandon();

 private:
  std::string path_;
  std::string temp_path_;
  std::FILE* file_ = nullptr;
  bool failed_ = false;
  int error_ = 0;
};

}  // namespace host
