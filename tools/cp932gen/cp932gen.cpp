// Writes code page 932 as this computer's C library's iconv converts it, as
// C++ tables (src/host/common/cp932_table.hpp): the native build decodes
// text through them, and the browser build, whose C library has no code
// page 932, converts through them too.
//
//   cp932gen OUT.cpp
//
// Both directions are probed separately, so that the browser converts
// exactly as the native build does, one-way mappings included.
#include <iconv.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/common/cp932_table.hpp"

namespace {

using namespace host::cp932;

constexpr int kLeads = (kLeadLast1 - kLeadFirst1 + 1) + (kLeadLast2 - kLeadFirst2 + 1);
constexpr uint32_t kSurrogateFirst = 0xD800, kSurrogateLast = 0xDFFF;

// One conversion of `in`; the output bytes, or nothing when iconv refuses
// or converts only part of it.
bool convert(iconv_t cd, const std::string& in, std::string& out) {
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  std::string buffer = in;
  char* in_ptr = buffer.data();
  size_t in_left = buffer.size();
  char chunk[16];
  char* out_ptr = chunk;
  size_t out_left = sizeof chunk;
  if (iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left) == static_cast<size_t>(-1)) return false;
  if (in_left != 0) return false;
  out.assign(chunk, sizeof chunk - out_left);
  return true;
}

// A code point from UTF-32LE bytes: exactly one character, or kNone.
uint32_t one_code_point(const std::string& utf32) {
  if (utf32.size() != 4) return kNone;
  uint32_t cp = 0;
  for (int i = 3; i >= 0; --i) cp = (cp << 8) | static_cast<uint8_t>(utf32[static_cast<size_t>(i)]);
  return cp > 0xFFFF ? kNone : cp;
}

int lead_byte(int index) {
  return index <= kLeadLast1 - kLeadFirst1 ? kLeadFirst1 + index
                                           : kLeadFirst2 + index - (kLeadLast1 - kLeadFirst1 + 1);
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: cp932gen OUT.cpp\n");
    return 2;
  }
  iconv_t decode = iconv_open("UTF-32LE", "CP932");
  iconv_t encode = iconv_open("CP932", "UTF-32LE");
  if (decode == reinterpret_cast<iconv_t>(-1) || encode == reinterpret_cast<iconv_t>(-1)) {
    std::fprintf(stderr, "cp932gen: this C library's iconv has no CP932\n");
    return 1;
  }

  std::vector<uint16_t> single(256, kNone);
  for (int b = 0; b < 256; ++b) {
    std::string out;
    if (convert(decode, std::string(1, static_cast<char>(b)), out)) {
      single[static_cast<size_t>(b)] = static_cast<uint16_t>(one_code_point(out));
    }
  }
  std::vector<uint16_t> pairs(static_cast<size_t>(kLeads * kTrails), kNone);
  for (int l = 0; l < kLeads; ++l) {
    for (int t = 0; t < kTrails; ++t) {
      const char bytes[2] = {static_cast<char>(lead_byte(l)), static_cast<char>(kTrailFirst + t)};
      std::string out;
      if (convert(decode, std::string(bytes, 2), out)) {
        pairs[static_cast<size_t>(l * kTrails + t)] = static_cast<uint16_t>(one_code_point(out));
      }
    }
  }
  // Every character of the basic plane that the code page can take, with
  // its bytes (one or two; the second 0 for one).
  std::vector<std::pair<uint32_t, uint16_t>> encodings;
  for (uint32_t cp = 0; cp <= 0xFFFF; ++cp) {
    if (cp >= kSurrogateFirst && cp <= kSurrogateLast) continue;
    const char utf32[4] = {static_cast<char>(cp & 0xFF), static_cast<char>((cp >> 8) & 0xFF), 0, 0};
    std::string out;
    if (!convert(encode, std::string(utf32, 4), out) || out.empty() || out.size() > 2) continue;
    uint16_t bytes = static_cast<uint8_t>(out[0]);
    if (out.size() == 2) bytes = static_cast<uint16_t>((bytes << 8) | static_cast<uint8_t>(out[1]));
    encodings.emplace_back(cp, bytes);
  }
  iconv_close(decode);
  iconv_close(encode);

  std::FILE* f = std::fopen(argv[1], "w");
  if (f == nullptr) {
    std::fprintf(stderr, "cp932gen: cannot write %s: %s\n", argv[1], std::strerror(errno));
    return 1;
  }
  std::fprintf(f, "// Written by cp932gen from the native C library's iconv; do not edit.\n");
  std::fprintf(f, "#include \"host/common/cp932_table.hpp\"\n\nnamespace host::cp932 {\n\n");
  auto table = [&](const char* name, const std::vector<uint16_t>& values) {
    std::fprintf(f, "const uint16_t %s[%zu] = {", name, values.size());
    for (size_t i = 0; i < values.size(); ++i) {
      std::fprintf(f, "%s0x%04X,", i % 12 == 0 ? "\n    " : " ", values[i]);
    }
    std::fprintf(f, "\n};\n\n");
  };
  table("kSingle", single);
  table("kDouble", pairs);
  std::fprintf(f, "const Encoding kEncodings[%zu] = {", encodings.size());
  for (size_t i = 0; i < encodings.size(); ++i) {
    std::fprintf(f, "%s{0x%04X, 0x%04X},", i % 6 == 0 ? "\n    " : " ", encodings[i].first,
                 encodings[i].second);
  }
  std::fprintf(f, "\n};\nconst size_t kEncodingCount = %zu;\n\n}  // namespace host::cp932\n",
               encodings.size());
  if (std::fclose(f) != 0) {
    std::fprintf(stderr, "cp932gen: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
