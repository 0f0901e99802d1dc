// One write() to an output file, where a pipe or a FIFO whose reader has
// gone fails with EPIPE instead of ending the process with SIGPIPE: the
// failure is then said and the run goes on, as for a full disk. A SIGPIPE
// sent from outside still does what it would have done.
#pragma once

#include <sys/types.h>

#include <cstddef>

namespace host {

// As write(2).
ssize_t write_output(int fd, const void* bytes, size_t size);

}  // namespace host
