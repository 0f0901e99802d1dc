// The standard formatted output of the program: printf to DOS handle 1.
#pragma once

namespace porutanga {

// Formats like printf and writes the text to standard output through DOS
// before it returns; "\n" goes out as CR LF, as the C runtime's text mode
// writes it.
int stdout_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace porutanga
