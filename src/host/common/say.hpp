// The executable's one way to tell the person something: a line on
// standard error after the program's name.
#pragma once

#include <string>

namespace host {

// Writes "porutanga: MESSAGE" and a line break to standard error, whole,
// with any byte that would act on a terminal escaped (host/common/quote.hpp;
// input the message quotes goes through quote() or quote_name() first).
void say(const std::string& message);

}  // namespace host
