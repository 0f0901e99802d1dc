// Writes the page's key table, web/keymap-table.js, from the hosts' one key
// table (src/host/common/key_places.cpp), or checks that it is up to date.
//
//   porutanga_keytable FILE           write FILE
//   porutanga_keytable --check FILE   exit 1 when FILE is not what it would write
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>

#include "host/common/key_places.hpp"
#include "host/common/keys.hpp"

namespace {

std::string table_js() {
  std::ostringstream out;
  out << "// Written by porutanga_keytable from src/host/common/key_places.cpp, the\n"
         "// key table the window and the terminal use too; edit that table, then\n"
         "// `cmake --build --preset debug --target web_keymap`.\n"
         "\n"
         "// [KeyboardEvent.code, PC-9801 key code (8 x group + bit)]\n"
         "export const kKeyTable = [\n";
  for (const host::KeyPlace& place : host::key_places()) {
    if (place.web == nullptr) continue;
    char code[8];
    std::snprintf(code, sizeof code, "0x%02x", place.code);
    out << "  ['" << place.web << "', " << code << "], // " << host::key_name(place.code) << "\n";
  }
  out << "];\n";
  return out.str();
}

std::string read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

int main(int argc, char** argv) {
  const bool check = argc == 3 && std::string_view(argv[1]) == "--check";
  if (argc != 2 && !check) {
    std::cerr << "usage: porutanga_keytable [--check] FILE\n";
    return 2;
  }
  const std::string path = argv[argc - 1];
  const std::string text = table_js();
  if (check) {
    if (read(path) == text) return 0;
    std::cerr << path << " is not the key table of src/host/common/key_places.cpp: "
              << "cmake --build --preset debug --target web_keymap writes it anew\n";
    return 1;
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  if (!out) {
    std::cerr << "porutanga_keytable: cannot write " << path << "\n";
    return 1;
  }
  return 0;
}
