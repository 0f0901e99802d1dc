// A file's bytes as a string, for a test to compare (empty when it cannot
// be read).
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace porutanga_test {

inline std::string file_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace porutanga_test
