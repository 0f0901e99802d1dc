// The build's tools run the built game through the shell: a word quoted so
// that the shell passes it on as it is, spaces and quotes included.
#pragma once

#include <string>

namespace tools {

inline std::string shell_quote(const std::string& word) {
  std::string quoted = "'";
  for (char c : word) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

}  // namespace tools
