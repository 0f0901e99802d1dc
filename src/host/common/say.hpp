// The executable's one way to tell the person something: a line on
// standard error after the program's name.
#pragma once

#include <string>

namespace host {

// Writes "porutanga: MESSAGE" and a line break to standard error.
void say(const std::string& message);

}  // namespace host
