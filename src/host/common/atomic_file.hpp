// Files that are either complete or absent: written as a file without a
// name (or under a temporary one) in the target's folder and put in place
// by a rename once everything is on disk, so that a reader (a test diffing
// a dump, a player's tool) never sees half a file. A symlink is followed:
// the file it points to is replaced. What is not a regular file (a device,
// a FIFO, /dev/stdout) is written where it is, never replaced.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "host/common/result.hpp"
#include "host/common/temp_files.hpp"

namespace host {

// Writes `content` to `path` atomically; an error says what went wrong
// (with the system's reason).
Result<> write_file_atomic(const std::string& path, std::string_view content);

// Whether `path` could be written, found out without writing it (nothing is
// created, and a FIFO is not opened); an error says why not.
Result<> check_writable(const std::string& path);

// The same for a file written bit by bit over a long time (the trace).
class AtomicFile {
 public:
  AtomicFile() = default;
  ~AtomicFile();  // abandons the file unless commit() succeeded
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  // Creates the temporary file (or opens the device).
  Result<> open(const std::string& path);
  bool is_open() const { return fd_ >= 0; }
  // Written where it is (a device, a FIFO, standard output): in order only.
  bool in_place() const { return in_place_; }
  // False once a write has failed (this one or an earlier one); error()
  // then says why.
  bool write(std::string_view bytes);
  bool failed() const { return failed_; }
  // Overwrites bytes already written, at `offset` from the start (not for
  // a file written in place); false as write().
  bool write_at(uint64_t offset, std::string_view bytes);
  std::string error() const;
  // Closes and puts the file in place.
  Result<> commit();
  // Closes and removes the temporary file.
  void abandon();

 private:
  Result<> close_fd();
  std::string path_;       // as given, for messages
  std::string target_;     // where it lands
  std::string temp_path_;  // the temporary name, when the file has one
  bool in_place_ = false;
  bool anonymous_ = false;  // no name yet: linked in at commit
  int fd_ = -1;
  bool failed_ = false;
  int error_ = 0;
  TempFileSlot slot_;
};

}  // namespace host
