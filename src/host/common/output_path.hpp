// Where a file the program writes really lands. A name may be a symlink (to
// be followed, so that the file it points to is the one replaced), or
// something that is not a plain file at all (a device, a FIFO, a terminal,
// /dev/stdout), which must be written where it is and never replaced.
#pragma once

#include <sys/types.h>

#include <string>

namespace host {

struct OutputPath {
  // The file at the end of every symlink, in its folder's canonical form
  // when the folder exists; the name to write (in place) or to replace.
  std::string path;
  bool exists = false;
  // Written in place: it exists and is not a regular file, or it is reached
  // through the kernel's per-process links (/proc/self/fd/N, /dev/stdout),
  // whose open file is the one that counts.
  bool in_place = false;
  // Of the existing file, for telling whether two names are one file.
  dev_t device = 0;
  ino_t inode = 0;
  // One of this process's own open files (/dev/stdout, /proc/self/fd/1):
  // written through that descriptor, so that what the run writes there
  // and what it prints fall one after the other. -1 otherwise.
  int own_fd = -1;
  // Why the name must not be written at all, empty when it may: a loop of
  // symlinks (or a chain longer than the kernel follows), or a symlink in a
  // sticky folder that anyone may write to (such as /tmp) owned neither by
  // this user nor by the folder's owner, which the kernel's
  // protected_symlinks rule would not follow either.
  std::string refusal;
};

// Follows `name` to where it leads. A name that cannot be followed is
// returned as it is, and opening it then says why; one that must not be
// (above) says so in `refusal`.
OutputPath resolve_output(const std::string& name);

// Opens what resolve_output() found to be written in place, for writing;
// -1 with errno set when it cannot be. A FIFO that nobody reads yet would
// hold the run without a word: `name` is said to wait for a reader first.
int open_in_place(const OutputPath& out, const std::string& name);

// The folder part of a path ("." for a bare name).
std::string folder_of(const std::string& path);

}  // namespace host
