#include "host/common/say.hpp"

#include <cstdio>

#include "host/common/quote.hpp"

namespace host {

void say(const std::string& message) {
  // Written by its length, not as a C string, so that nothing after a NUL
  // is lost; visible() keeps any control byte a library's text brought in
  // from acting on the terminal.
  const std::string line = "porutanga: " + visible(message) + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
}

}  // namespace host
