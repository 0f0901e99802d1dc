/*
 * Prints a message through %s, so percent signs stay literal.
 */
#include "host/common/say.hpp"

#include <cstdio>

namespace host {

void say(const std::string& message) { std::fprintf(stderr, "porutanga: %s\n", message.c_str()); }

}  // namespace host
