// Input shown in a message: a script's words, a recording's values, the
// settings file's lines, options and file names may hold any bytes, and a
// terminal acts on control bytes (ESC ] sets its title) and a NUL would cut
// a C string short. What a message quotes is escaped so that every byte of
// it is seen and none acts.
#pragma once

#include <string>
#include <string_view>

namespace host {

// INPUT between single quotes, every byte of it: \' and \\ for the quote
// and the backslash, \t \n \r, \xHH for any other control byte and for
// each byte that is not part of valid UTF-8, \uHHHH for the characters
// that act on a terminal line though valid UTF-8 (C1 controls, the bidi
// overrides and isolates, the line and paragraph separators). Everything
// else, Japanese included, is shown as it is.
std::string quote(std::string_view input);

// A file name, or any other value that usually reads as itself: bare when
// quote() would change nothing inside the quotes and it has no space at
// either end (so that "s.scn:3: ..." stays as it is), otherwise quote().
// The empty name is ''.
std::string quote_name(std::string_view input);

// TEXT with only the bytes that would act escaped as quote() escapes them,
// no quotes added and backslashes left alone: the last guard every line
// said passes through, for text that did not come through quote() (a
// library's error message that holds a path).
std::string visible(std::string_view text);

}  // namespace host
